/*
 * Takes one pass phrase and keeps it as bytes for the caller. OK copies the edit into fPassPhrase
 * and accepts; hiding the dialog then clears the edit, so the result is read from PassPhrase() and
 * not from the control. An empty text is accepted as well, and Cancel leaves fPassPhrase as it
 * was.
 */
#include "app/gui/TfrmPassword.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/gui/SecretText.h"
#include "app/gui/THelpWindow.h"
#include "platform/text/QtText.h"
#include "platform/widgets/DialogControls.h"

namespace nv {

TfrmPassword::TfrmPassword(QWidget* owner, std::function<void(QWidget&, int)> showHelp)
    : QDialog(owner), fShowHelp(std::move(showHelp)) {
  setObjectName(QStringLiteral("frmPassword"));
  MakeFixedDialog(*this, QStringLiteral("Pass phrase"), QSize(352, 124));

  NewLabel(this, nullptr, QStringLiteral("Pass Phrase"), QRect(16, 16, 80, 16))
      ->setBuddy(ctlPassword = NewEdit(this, "ctlPassword", QRect(16, 34, 320, 22)));
  chkHide =
      NewCheckBox(this, "chkHide", QStringLiteral("Hide Typing"), QRect(16, 62, 160, 20), true);
  btnOK = NewButton(this, "btnOK", QStringLiteral("OK"), QRect(100, 90, 75, 25));
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"), QRect(181, 90, 75, 25));
  btnHelp = NewButton(this, "btnHelp", QStringLiteral("&Help"), QRect(262, 90, 75, 25));

  chkHideClick();
  connect(chkHide, &QCheckBox::toggled, this, &TfrmPassword::chkHideClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPassword::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    // The callback may be empty: calling an empty std::function throws, so Help then does nothing.
    if (fShowHelp) fShowHelp(*this, help::kPassPhrase);
  });
}

TfrmPassword::~TfrmPassword() { WipeSecret(fPassPhrase); }

void TfrmPassword::chkHideClick() {
  ctlPassword->setEchoMode(chkHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void TfrmPassword::btnOKClick() {
  // The copy has to come before accept(), which hides the dialog and so lets hideEvent clear the
  // edit.
  fPassPhrase = text::ToAnsi(ctlPassword->text());
  accept();
}

void TfrmPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Screen centre less the dialog's own half size gives the top left corner: a 1920 by 1040 area
    // at 0,0 and a 352 by 124 dialog give (959 - 175, 519 - 61) = (784, 458).
    move(screen->availableGeometry().center() - rect().center());
  }
  ctlPassword->setFocus();
}

void TfrmPassword::hideEvent(QHideEvent* event) {
  ctlPassword->clear();
  QDialog::hideEvent(event);
}

}  // namespace nv
