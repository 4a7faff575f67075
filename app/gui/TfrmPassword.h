// The pass-phrase dialog: asks for the pass phrase of an encrypted document at open.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace nv {

class TfrmPassword final : public QDialog {
  Q_OBJECT

 public:
  // `showHelp` opens the help file at a context number, over this dialog.
  TfrmPassword(QWidget* owner, std::function<void(QWidget& over, int context)> showHelp);
  ~TfrmPassword() override;

  // The pass phrase entered (8-bit system text), set by OK.
  const std::string& PassPhrase() const { return fPassPhrase; }

  QLineEdit* ctlPassword;
  QCheckBox* chkHide;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void chkHideClick();
  void btnOKClick();

  std::string fPassPhrase;
  std::function<void(QWidget&, int)> fShowHelp;
};

}  // namespace nv
