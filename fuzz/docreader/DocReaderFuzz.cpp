// Fuzzes the open flow of a document: the encryption flag, then the tree reader, on a
// compound file held in memory.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocReader.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"

namespace {

class TCountingMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string&, nv::TMsgButtons) override {
    ++fCount;
    return nv::TMsgResult::Ok;
  }
  int fCount = 0;
};

int Depth(const nv::TDocNode* node) {
  int deepest = 0;
  std::vector<std::pair<const nv::TDocNode*, int>> stack{{node, 0}};
  while (!stack.empty()) {
    auto [n, level] = stack.back();
    stack.pop_back();
    if (level > deepest) deepest = level;
    for (int i = 0; i < n->Count(); ++i) stack.push_back({n->Child(i), level + 1});
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto fs = [] {
    auto memory = std::make_shared<nv::cfb::TMemoryFileSystem>();
    nv::cfb::SetByteStoreFactory(memory);
    return memory;
  }();
  fs->Put("doc.nvd", std::vector<uint8_t>(data, data + size));

  nv::TDocTree tree;
  nv::TEncryptionState encryption;
  nv::TBlowfish blowfish;
  TCountingMessageBox box;
  nv::TNoProgress progress;
  std::vector<nv::TDocProblem> problems;
  nv::TDocIoContext context{tree, encryption, blowfish, box, progress, {}, &problems};

  std::string digest;
  if (nv::ReadEncryptionFlag("doc.nvd", encryption, box, digest)) encryption.fPassword = "fuzz";
  const nv::TLoadResult result = nv::LoadResources(context, "doc.nvd");

  // Every node has a directory entry of its own (128 bytes) in the file.
  const size_t nodes = static_cast<size_t>(tree.TotalCount());
  if (nodes > size / 128) std::abort();
  for (int i = 0; i < tree.Count(); ++i) {
    if (Depth(tree.Child(i)) > nv::kMaxNodeLevel) std::abort();
  }
  if (result == nv::TLoadResult::Loaded && !problems.empty()) std::abort();
  if (result == nv::TLoadResult::Damaged && problems.empty()) std::abort();
  if (result == nv::TLoadResult::NotLoaded && nodes != 0) std::abort();
  return 0;
}
