// The New Project dialog: asks for the title of a new project.
#pragma once

#include <QDialog>

class QLayout;
class QLineEdit;
class QPushButton;

namespace nv {

class TfrmProject final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProject(QWidget* owner);

  // The title as typed (may be empty or blank).
  QString Title() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* ctlProject;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// Moves `dialog` to the centre of the screen it is on.
void CentreOnScreen(QWidget& dialog);

// The right-aligned row of a title dialog's buttons: `ok` ("OK", btnOK, the default button,
// accepts) and `cancel` ("Cancel", btnCancel, rejects).
QLayout* NewOkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel);

}  // namespace nv
