// Fuzzes the open flow of a document (the encryption flag, the pass phrase, the tree and the
// summary information) on a compound file held in memory, which it must never change.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocReader.h"
#include "document/open/TDocumentOpen.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"

namespace {

// Answers Ok at once, so a run never waits for a user; fCount goes up by one with each message.
class TCountingMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string&, nv::TMsgButtons) override {
    ++fCount;
    return nv::TMsgResult::Ok;
  }
  int fCount = 0;
};

// Walks the tree with a stack of its own, not by recursion, so deep nesting cannot exhaust the
// call stack before the level is checked. The given node is level 0: a project with an item that
// has one item below it gives 2.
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
  // Runs on the first input only; later inputs use the same file system.
  static const auto fs = [] {
    auto memory = std::make_shared<nv::cfb::TMemoryFileSystem>();
    nv::cfb::SetByteStoreFactory(memory);
    return memory;
  }();
  // Put replaces the file of the run before, so neither bytes nor locks carry over.
  fs->Put("doc.nvd", std::vector<uint8_t>(data, data + size));

  nv::TDocTree tree;
  nv::TEncryptionState encryption;
  nv::TBlowfish blowfish;
  TCountingMessageBox box;
  nv::TNoProgress progress;
  nv::TSummaryInformation summary;
  std::vector<nv::TDocProblem> problems;
  nv::TOpenContext context{tree,
                           encryption,
                           blowfish,
                           box,
                           progress,
                           summary,
                           [] { return std::optional<std::string>("fuzz"); },
                           &problems};

  const nv::TOpenOutcome outcome = nv::OpenDocumentFile("doc.nvd", context);

  // Every node has a directory entry of its own (128 bytes) in the file.
  const size_t nodes = static_cast<size_t>(tree.TotalCount());
  // The division rounds down: an input of 1000 bytes may give at most 7 nodes.
  if (nodes > size / 128) std::abort();
  for (int i = 0; i < tree.Count(); ++i) {
    if (Depth(tree.Child(i)) > nv::kMaxNodeLevel) std::abort();
  }
  using nv::TOpenStatus;
  // Loaded and Damaged are the two outcomes that may leave nodes in the tree; the list of problems
  // must tell them apart.
  if (outcome.status == TOpenStatus::Loaded && !problems.empty()) std::abort();
  if (outcome.status == TOpenStatus::Damaged && problems.empty()) std::abort();
  if (outcome.status != TOpenStatus::Loaded && outcome.status != TOpenStatus::Damaged &&
      nodes != 0) {
    std::abort();
  }
  // Holds after a failed open too.
  if (fs->Contents("doc.nvd") != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
