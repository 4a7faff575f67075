// The Change Password dialog: asks for a new pass phrase twice and accepts only two equal,
// non-empty texts.
#pragma once

#include <QDialog>
#include <string>

#include "platform/msgbox/TMessageBox.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace nv {

class TfrmChangePassword final : public QDialog {
  Q_OBJECT

 public:
  TfrmChangePassword(QWidget* owner, TMessageBox& messages);
  ~TfrmChangePassword() override;

  // The new pass phrase (8-bit system text), set by a successful OK.
  const std::string& NewPassword() const { return fNewPassword; }

  QLineEdit* ctlPassword1;
  QLineEdit* ctlPassword2;
  QCheckBox* chkHide;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void chkHideClick();
  void btnOKClick();

  std::string fNewPassword;
  TMessageBox& fMessages;
};

}  // namespace nv
