#include "app/gui/TfrmChangePassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/SecretText.h"
#include "platform/text/QtText.h"

namespace nv {

TfrmChangePassword::TfrmChangePassword(QWidget* owner, TMessageBox& messages)
    : QDialog(owner), fMessages(messages) {
  setObjectName(QStringLiteral("frmChangePassword"));
  setWindowTitle(QStringLiteral("Change Password"));
  setFixedSize(297, 166);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* label1 = new QLabel(QStringLiteral("Password"), this);
  label1->setGeometry(16, 12, 120, 16);
  ctlPassword1 = new QLineEdit(this);
  ctlPassword1->setObjectName(QStringLiteral("ctlPassword1"));
  ctlPassword1->setGeometry(16, 30, 265, 22);
  label1->setBuddy(ctlPassword1);
  auto* label2 = new QLabel(QStringLiteral("Confirm Password"), this);
  label2->setGeometry(16, 58, 120, 16);
  ctlPassword2 = new QLineEdit(this);
  ctlPassword2->setObjectName(QStringLiteral("ctlPassword2"));
  ctlPassword2->setGeometry(16, 76, 265, 22);
  label2->setBuddy(ctlPassword2);
  chkHide = new QCheckBox(QStringLiteral("Hide Typing"), this);
  chkHide->setObjectName(QStringLiteral("chkHide"));
  chkHide->setGeometry(16, 104, 160, 20);
  chkHide->setChecked(true);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(125, 132, 75, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(206, 132, 75, 25);

  chkHideClick();
  connect(chkHide, &QCheckBox::toggled, this, &TfrmChangePassword::chkHideClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChangePassword::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    WipeSecret(fNewPassword);
    reject();
  });
}

TfrmChangePassword::~TfrmChangePassword() { WipeSecret(fNewPassword); }

void TfrmChangePassword::showEvent(QShowEvent* event) {
  WipeSecret(fNewPassword);
  QDialog::showEvent(event);
  ctlPassword1->setFocus();
}

void TfrmChangePassword::chkHideClick() {
  const auto mode = chkHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal;
  ctlPassword1->setEchoMode(mode);
  ctlPassword2->setEchoMode(mode);
}

void TfrmChangePassword::btnOKClick() {
  const QString first = ctlPassword1->text();
  const QString second = ctlPassword2->text();
  if (first.isEmpty() && second.isEmpty()) {
    fMessages.Show(TMsgKind::Information,
                   "Please enter a password.\r\nClick Cancel to exit without setting a password.",
                   TMsgButtons::Ok);
    return;
  }
  if (first != second) {
    fMessages.Show(TMsgKind::Information, "Your two passwords don't match.\r\nPlease retype them.",
                   TMsgButtons::Ok);
    ctlPassword1->clear();
    ctlPassword2->clear();
    ctlPassword1->setFocus();
    return;
  }
  fNewPassword = text::ToAnsi(first);
  accept();
}

}  // namespace nv
