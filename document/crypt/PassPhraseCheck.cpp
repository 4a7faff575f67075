#include "document/crypt/PassPhraseCheck.h"

#include "document/layout/DocLayout.h"
#include "document/layout/StreamBytes.h"
#include "document/layout/TValueCursor.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {
namespace {

// Reading for a check shows nothing: every failure only means "cannot compare".
class TSilentMessageBox final : public TMessageBox {
 public:
  TMsgResult Show(TMsgKind, const std::string&, TMsgButtons) override { return TMsgResult::Ok; }
};

// The enciphered caption at the start of PROJECT<index>/DATA.
bool EncipheredCaption(const StoragePtr& root, int32_t index, std::string& caption) {
  StoragePtr project;
  std::string bytes;
  if (Failed(root->OpenStorage(Utf8ToUtf16(layout::ProjectName(index)),
                               TStructuredStorage::ModeOpenElementRead, &project))) {
    return false;
  }
  layout::ReadWholeStream(project, layout::kData, bytes);
  TValueCursor values(bytes);
  return values.Text(caption) == TValueCursor::TRead::Ok;
}

}  // namespace

TDecipherCheck CheckCaptionsDecipher(const StoragePtr& root, const TEncryptionState& state,
                                     TBlowfish& fBlowfish) {
  std::string bytes;
  layout::ReadWholeStream(root, layout::kProjects, bytes);
  TValueCursor projects(bytes);
  int32_t count = 0;
  if (projects.Integer(count) != TValueCursor::TRead::Ok) return TDecipherCheck::NothingToCompare;
  // A wrong key deciphers one block in 256 to the empty text, so empty captions only count
  // when there is no other. Every clear caption read takes at least four bytes of PROJECTS.
  TSilentMessageBox silent;
  bool compared = false;
  bool emptyMatched = false;
  bool emptyCompared = false;
  std::string clearCaption;
  for (int32_t n = 0; n < count && projects.Text(clearCaption) == TValueCursor::TRead::Ok; ++n) {
    std::string enciphered;
    if (!EncipheredCaption(root, n, enciphered)) continue;
    const bool matches = DecryptString(fBlowfish, state, silent, enciphered) == clearCaption;
    if (clearCaption.empty()) {
      emptyCompared = true;
      emptyMatched = emptyMatched || matches;
      continue;
    }
    if (matches) return TDecipherCheck::Deciphers;
    compared = true;
  }
  if (compared) return TDecipherCheck::DoesNotDecipher;
  if (!emptyCompared) return TDecipherCheck::NothingToCompare;
  return emptyMatched ? TDecipherCheck::Deciphers : TDecipherCheck::DoesNotDecipher;
}

TPassPhraseVerdict JudgePassPhrase(std::string_view passPhrase, const TStoredEncryption& stored,
                                   const std::function<TDecipherCheck()>& deciphers) {
  // An empty pass phrase never enciphered a document, though it shares its digest with every
  // pass phrase made only of bytes above 127.
  if (passPhrase.empty()) return TPassPhraseVerdict::Refused;
  if (stored.DigestWellFormed()) {
    const TDecipherCheck check = deciphers();
    if (DigestPassPhrase(passPhrase) == stored.digest) {
      return check == TDecipherCheck::DoesNotDecipher ? TPassPhraseVerdict::DoubtfulKey
                                                      : TPassPhraseVerdict::Accepted;
    }
    // A digest damaged into another well-formed one: the captions still tell the right key.
    return check == TDecipherCheck::Deciphers ? TPassPhraseVerdict::CheckValueDamaged
                                              : TPassPhraseVerdict::Refused;
  }
  return deciphers() == TDecipherCheck::DoesNotDecipher ? TPassPhraseVerdict::CheckValueUnusable
                                                        : TPassPhraseVerdict::CheckValueDamaged;
}

std::string VerdictMessage(TPassPhraseVerdict verdict) {
  switch (verdict) {
    case TPassPhraseVerdict::Accepted:
      return {};
    case TPassPhraseVerdict::DoubtfulKey:
      return "The pass phrase matches the document's check value, but the project captions do "
             "not decipher under it: either the pass phrase differs in an accented letter, or "
             "the document is damaged.";
    case TPassPhraseVerdict::CheckValueDamaged:
      return "The document's pass-phrase check value is damaged, so the pass phrase could not "
             "be checked against it.";
    case TPassPhraseVerdict::CheckValueUnusable:
      return "The document's pass-phrase check value is damaged, and the project captions do "
             "not decipher under the pass phrase entered: it cannot be checked.";
    case TPassPhraseVerdict::Refused:
      return "Incorrect pass phrase entered.";
  }
  return {};
}

}  // namespace nv
