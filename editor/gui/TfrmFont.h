// The Font dialog (FontDialog1): Qt's font choice with its effects, strike-out and underline,
// and a text colour beside them, which Qt's own dialog does not offer.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

namespace nv {

class TfrmFont final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmFont(QWidget* owner);

  void SetFont(const QFont& font);
  QFont SelectedFont() const;
  // An invalid colour is the automatic one, the colour of text without a colour of its own.
  void SetColour(const QColor& colour);
  QColor SelectedColour() const;

 private:
  QFontDialog* fFontChoice;
  QComboBox* cmbColour;
};

}  // namespace nv
