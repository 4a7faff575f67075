#include "app/TPassPhraseHandling.h"

#include <QAction>
#include <QCheckBox>

#include "app/gui/SecretText.h"
#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "document/crypt/DocCrypt.h"

namespace nv {

TPassPhraseHandling::TPassPhraseHandling(TPassPhraseParts parts) : fParts(std::move(parts)) {
  QObject::connect(&fParts.chkEncrypt, &QCheckBox::clicked, &fParts.chkEncrypt,
                   [this] { fParts.markModified(); });
}

void TPassPhraseHandling::AskNewPassPhrase() {
  TfrmChangePassword dialog(&fParts.dialogs.Owner(), fParts.dialogs.Messages());
  if (fParts.dialogs.RunPlaced(dialog) == QDialog::Accepted) {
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

TPassPhraseCheck TPassPhraseHandling::AskPassPhraseAtOpen(
    const std::string& storedDigest, const std::function<bool(const std::string&)>& deciphers) {
  TfrmPassword dialog(&fParts.dialogs.Owner(), fParts.showHelp);
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) {
    WipeSecret(fParts.fPassword);
    return TPassPhraseCheck::Cancelled;
  }
  // An empty pass phrase never enciphered a document, though it shares its digest with every
  // pass phrase made only of bytes above 127.
  if (dialog.PassPhrase().empty() || DigestPassPhrase(dialog.PassPhrase()) != storedDigest ||
      !deciphers(dialog.PassPhrase())) {
    fParts.dialogs.Messages().Show(TMsgKind::Error, "Incorrect pass phrase entered.",
                                   TMsgButtons::Ok);
    WipeSecret(fParts.fPassword);
    fParts.chkEncrypt.setChecked(false);
    return TPassPhraseCheck::Refused;
  }
  fParts.fPassword = dialog.PassPhrase();
  fParts.chkEncrypt.setChecked(true);
  return TPassPhraseCheck::Accepted;
}

}  // namespace nv
