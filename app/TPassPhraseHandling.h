// The encryption controls of the main window: the Encrypt menu entry, Change Password, the
// new pass phrase asked by the saves and the pass phrase asked at open.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/widgets/TDialogHost.h"

class QCheckBox;

namespace nv {

// What the pass-phrase handling works on; the window owns all of it.
struct TPassPhraseParts {
  const TDialogHost& dialogs;
  std::string& fPassword;
  QCheckBox& chkEncrypt;
  // Opens the help file at a context number, over the dialog that asks.
  std::function<void(QWidget& over, int context)> showHelp;
  // What the next save writes changed: the box, or the pass phrase.
  std::function<void()> markModified;
};

class TPassPhraseHandling {
 public:
  // Ticking or unticking the box by the user marks the document modified.
  explicit TPassPhraseHandling(TPassPhraseParts parts);

  // Asks for a new pass phrase: OK sets fPassword; Cancel warns that the file will be stored
  // unencrypted and unticks chkEncrypt.
  void AskNewPassPhrase();
  // Inverts the box; the menu entry inverts its own check mark, each from its own state.
  // Marks the document modified.
  void Encrypt1Click();
  // A new pass phrase for the next save: OK sets fPassword, ticks the box and marks the
  // document modified.
  void ChangePassword1Click();
  // Asks for the pass phrase of an encrypted file; none when the user cancels. The open flow
  // judges it.
  std::optional<std::string> AskPassPhraseAtOpen();

 private:
  TPassPhraseParts fParts;
};

}  // namespace nv
