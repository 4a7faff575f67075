// Whether a pass phrase opens an encrypted document: the one rule that the window and nvd
// both apply.
//
// The stored digest ignores every byte of value 128 or more, so pass phrases that differ only
// there share it; deciphering the project captions and comparing them with their clear copies
// in PROJECTS tells them apart before a tree read under the wrong key could be saved back over
// the document. Damage to either must not lock the right pass phrase out.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "platform/cfb/CompoundFile.h"

namespace nv {

enum class TDecipherCheck {
  Deciphers,         // a project caption deciphers to its clear copy
  DoesNotDecipher,   // there were captions to compare, and none deciphered
  NothingToCompare,  // no project with both copies of its caption could be read
};

// Deciphers the project captions of the open document file `root` under state.fPassword and
// compares them with their clear copies in PROJECTS. One damaged caption does not refuse the
// right key: any caption that matches tells it.
TDecipherCheck CheckCaptionsDecipher(const StoragePtr& root, const TEncryptionState& state,
                                     TBlowfish& fBlowfish);

enum class TPassPhraseVerdict {
  Accepted,
  // The digest matches, but no caption deciphers: the pass phrase differs in a character
  // outside ASCII (an accented letter), or the document is damaged. May be read, never saved
  // back over the file.
  DoubtfulKey,
  // The stored check value is damaged (or missing) and the captions tell that the pass phrase
  // is right, or there is nothing to tell by: read as a damaged document.
  CheckValueDamaged,
  // The stored check value is damaged and the captions do not decipher: refused, but the
  // user is not told that the pass phrase is wrong.
  CheckValueUnusable,
  Refused,  // the digest does not match
};

// Judges `passPhrase` against the stored check value; `deciphers` runs the decipher check
// (CheckCaptionsDecipher under that pass phrase) and is called only when it is needed.
TPassPhraseVerdict JudgePassPhrase(std::string_view passPhrase, const TStoredEncryption& stored,
                                   const std::function<TDecipherCheck()>& deciphers);

// What the user is told about a verdict other than Accepted.
std::string VerdictMessage(TPassPhraseVerdict verdict);

}  // namespace nv
