#include "document/crypt/PassPhraseCheck.h"

#include "storage/structured/TStructuredStorage.h"

namespace nv {
namespace {

// Reading for a check shows nothing: every failure only means "cannot compare".
class TSilentMessageBox final : public TMessageBox {
 public:
  TMsgResult Show(TMsgKind, const std::string&, TMsgButtons) override { return TMsgResult::Ok; }
};

}  // namespace

bool PassPhraseDeciphers(const std::string& path, const TEncryptionState& state,
                         TBlowfish& fBlowfish) {
  TSilentMessageBox silent;
  TStructuredStorage storage(silent);
  if (!storage.OpenDocFile(path, TStructuredStorage::ModeOpenRead)) return true;
  constexpr uint32_t kRead = TStructuredStorage::ModeOpenElementRead;

  StreamPtr projects;
  int32_t count = 0;
  if (!storage.OpenStream(storage.RootStorage, "PROJECTS", kRead, projects) ||
      !storage.ReadInteger(projects, count)) {
    return true;
  }
  // Every clear caption read costs at least four bytes of PROJECTS, whatever the count says.
  // A wrong key deciphers one block in 256 to the empty text, so empty captions only count
  // when there is no other.
  bool compared = false;
  bool emptyMatched = false;
  bool emptyCompared = false;
  std::string clearCaption;
  for (int32_t n = 0; n < count && storage.ReadString(projects, clearCaption); ++n) {
    StoragePtr project;
    StreamPtr data;
    std::string enciphered;
    if (!storage.OpenStorage("PROJECT" + std::to_string(n), kRead, storage.RootStorage, project) ||
        !storage.OpenStream(project, "DATA", kRead, data) ||
        !storage.ReadString(data, enciphered)) {
      continue;
    }
    const bool matches = DecryptString(fBlowfish, state, silent, enciphered) == clearCaption;
    if (clearCaption.empty()) {
      emptyCompared = true;
      emptyMatched = emptyMatched || matches;
      continue;
    }
    if (matches) return true;
    compared = true;
  }
  if (compared) return false;
  return !emptyCompared || emptyMatched;
}

}  // namespace nv
