/*
 * Runs the pass-phrase dialogs and keeps the pass phrase and the Encrypt box in step; an accepted
 * dialog replaces the window's own string, held here by reference.
 */
#include "app/TPassPhraseHandling.h"

#include <QAction>
#include <QCheckBox>

#include "app/gui/SecretText.h"
#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"

namespace nv {

TPassPhraseHandling::TPassPhraseHandling(TPassPhraseParts parts) : fParts(std::move(parts)) {
  // clicked comes from the user's clicks and not from setChecked, so the methods below that set
  // the box call markModified themselves where it is wanted.
  QObject::connect(&fParts.chkEncrypt, &QCheckBox::clicked, &fParts.chkEncrypt,
                   [this] { fParts.markModified(); });
}

void TPassPhraseHandling::AskNewPassPhrase() {
  TfrmChangePassword dialog(&fParts.dialogs.Owner(), fParts.dialogs.Messages());
  if (fParts.dialogs.RunPlaced(dialog) == QDialog::Accepted) {
    // Wiped first, since assigning alone could leave the old characters in memory.
    WipeSecret(fParts.fPassword);
    fParts.fPassword = dialog.NewPassword();
    return;
  }
  fParts.dialogs.Messages().Show(
      TMsgKind::Warning, "You did not enter a password.\r\nThe file will be stored unencrypted.",
      TMsgButtons::Ok);
  fParts.chkEncrypt.setChecked(false);
}

void TPassPhraseHandling::Encrypt1Click() {
  // The menu entry, a checkable action, has already inverted its own check mark.
  fParts.chkEncrypt.setChecked(!fParts.chkEncrypt.isChecked());
  fParts.markModified();
}

void TPassPhraseHandling::ChangePassword1Click() {
  TfrmChangePassword dialog(&fParts.dialogs.Owner(), fParts.dialogs.Messages());
  if (fParts.dialogs.RunPlaced(dialog) == QDialog::Accepted) {
    WipeSecret(fParts.fPassword);
    fParts.fPassword = dialog.NewPassword();
    fParts.chkEncrypt.setChecked(true);
    fParts.markModified();
  }
}

std::optional<std::string> TPassPhraseHandling::AskPassPhraseAtOpen() {
  TfrmPassword dialog(&fParts.dialogs.Owner(), fParts.showHelp);
  // No value means cancelled, which differs from an empty pass phrase confirmed with OK.
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.PassPhrase();
}

}  // namespace nv
