#include "app/TPassPhraseHandling.h"

#include <QAction>
#include <QCheckBox>

#include "app/TfrmDocView.h"
#include "app/gui/SecretText.h"
#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "document/crypt/DocCrypt.h"

namespace nv {

TPassPhraseHandling::TPassPhraseHandling(TfrmDocView& window) : fWindow(window) {}

void TPassPhraseHandling::AskNewPassPhrase() {
  TfrmChangePassword dialog(&fWindow, fWindow.MessageBox());
  fWindow.CentreDialog(dialog);
  if (fWindow.Runner().Run(dialog) == QDialog::Accepted) {
    WipeSecret(fWindow.fPassword);
    fWindow.fPassword = dialog.NewPassword();
    return;
  }
  fWindow.MessageBox().Show(TMsgKind::Warning,
                            "You did not enter a password.\r\nThe file will be stored unencrypted.",
                            TMsgButtons::Ok);
  fWindow.chkEncrypt->setChecked(false);
}

void TPassPhraseHandling::Encrypt1Click() {
  // The menu entry, a checkable action, has already inverted its own check mark.
  fWindow.chkEncrypt->setChecked(!fWindow.chkEncrypt->isChecked());
}

void TPassPhraseHandling::ChangePassword1Click() {
  TfrmChangePassword dialog(&fWindow, fWindow.MessageBox());
  fWindow.CentreDialog(dialog);
  if (fWindow.Runner().Run(dialog) == QDialog::Accepted) {
    WipeSecret(fWindow.fPassword);
    fWindow.fPassword = dialog.NewPassword();
    fWindow.chkEncrypt->setChecked(true);
  }
}

TPassPhraseCheck TPassPhraseHandling::AskPassPhraseAtOpen(
    const std::string& storedDigest, const std::function<bool(const std::string&)>& deciphers) {
  TfrmPassword dialog(&fWindow, [this](int context) { fWindow.ShowHelpContext(context); });
  fWindow.CentreDialog(dialog);
  if (fWindow.Runner().Run(dialog) != QDialog::Accepted) {
    WipeSecret(fWindow.fPassword);
    return TPassPhraseCheck::Cancelled;
  }
  // An empty pass phrase never enciphered a document, though it shares its digest with every
  // pass phrase made only of bytes above 127.
  if (dialog.PassPhrase().empty() || DigestPassPhrase(dialog.PassPhrase()) != storedDigest ||
      !deciphers(dialog.PassPhrase())) {
    fWindow.MessageBox().Show(TMsgKind::Error, "Incorrect pass phrase entered.", TMsgButtons::Ok);
    WipeSecret(fWindow.fPassword);
    fWindow.chkEncrypt->setChecked(false);
    return TPassPhraseCheck::Refused;
  }
  fWindow.fPassword = dialog.PassPhrase();
  fWindow.chkEncrypt->setChecked(true);
  return TPassPhraseCheck::Accepted;
}

}  // namespace nv
