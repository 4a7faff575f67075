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

bool PassPhraseDeciphers(const std::string& path, const TEncryptionState& state, TBlowfish& fBlowfish) {
  TSilentMessageBox silent;
  TStructuredStorage storage(silent);
  if (!storage.OpenDocFile(path, TStructuredStorage::ModeOpenRead)) return true;
  constexpr uint32_t kRead = TStructuredStorage::ModeOpenElementRead;

  StreamPtr projects;
  int32_t count = 0;
  std::string clearCaption;
  if (!storage.OpenStream(storage.RootStorage, "PROJECTS", kRead, projects) ||
      !storage.ReadInteger(projects, count) || count < 1 ||
      !storage.ReadString(projects, clearCaption)) {
    return true;
  }
  StoragePtr project;
  StreamPtr data;
  std::string enciphered;
  if (!storage.OpenStorage("PROJECT0", kRead, storage.RootStorage, project) ||
      !storage.OpenStream(project, "DATA", kRead, data) || !storage.ReadString(data, enciphered)) {
    return true;
  }
  return DecryptString(fBlowfish, state, silent, enciphered) == clearCaption;
}

}  // namespace nv
