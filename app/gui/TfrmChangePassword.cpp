/*
 * Checks a pass phrase typed twice and hands it over as bytes. OK compares the two edits: a
 * refusal shows a message and leaves the dialog open, a match fills fNewPassword and then accepts.
 * The caller has to read NewPassword() before the dialog is shown again or destroyed, as both wipe
 * it.
 */
#include "app/gui/TfrmChangePassword.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/SecretText.h"
#include "platform/text/QtText.h"
#include "platform/widgets/DialogControls.h"

namespace nv {

TfrmChangePassword::TfrmChangePassword(QWidget* owner, TMessageBox& messages)
    : QDialog(owner), fMessages(messages) {
  setObjectName(QStringLiteral("frmChangePassword"));
  MakeFixedDialog(*this, QStringLiteral("Change Password"), QSize(297, 166));

  NewLabel(this, nullptr, QStringLiteral("Password"), QRect(16, 12, 120, 16))
      ->setBuddy(ctlPassword1 = NewEdit(this, "ctlPassword1", QRect(16, 30, 265, 22)));
  NewLabel(this, nullptr, QStringLiteral("Confirm Password"), QRect(16, 58, 120, 16))
      ->setBuddy(ctlPassword2 = NewEdit(this, "ctlPassword2", QRect(16, 76, 265, 22)));
  chkHide =
      NewCheckBox(this, "chkHide", QStringLiteral("Hide Typing"), QRect(16, 104, 160, 20), true);
  btnOK = NewButton(this, "btnOK", QStringLiteral("OK"), QRect(125, 132, 75, 25));
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"), QRect(206, 132, 75, 25));

  // No toggled signal reaches the slot before the connect below, so this call brings both edits in
  // line with the box's starting state.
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
  // A dialog object shown a second time starts without the result of the earlier showing.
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
  // Only two empty edits stop here. "abc" against an empty edit goes on to the mismatch message,
  // so a text that passes both checks is never empty.
  if (first.isEmpty() && second.isEmpty()) {
    fMessages.Show(TMsgKind::Information,
                   "Please enter a password.\r\nClick Cancel to exit without setting a password.",
                   TMsgButtons::Ok);
    return;
  }
  if (first != second) {
    fMessages.Show(TMsgKind::Information, "Your two passwords don't match.\r\nPlease retype them.",
                   TMsgButtons::Ok);
    // Both edits are emptied, since the comparison can't tell which of them holds the slip.
    ctlPassword1->clear();
    ctlPassword2->clear();
    ctlPassword1->setFocus();
    return;
  }
  fNewPassword = text::ToAnsi(first);
  accept();
}

}  // namespace nv
