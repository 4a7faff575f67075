// Saving and loading whole documents: N items with 1 KB pages, in projects of 100 items
// (10 items with 9 children each), plain and encrypted, on a compound file held in memory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocReader.h"
#include "document/io/TDocWriter.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"

namespace {

class TSilentMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string&, nv::TMsgButtons) override {
    ++fCount;
    return nv::TMsgResult::Ok;
  }
  int fCount = 0;
};

std::string Numbered(const char* prefix, int n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

void BuildTree(nv::TDocTree& tree, int items) {
  const std::string page(1024 - 2, 'p');  // 1 KB with its CR LF
  int made = 0;
  for (int p = 0; made < items; ++p) {
    nv::TDocNode* project = tree.AddProjectNode(Numbered("Project ", p));
    for (int i = 0; i < 10 && made < items; ++i, ++made) {
      nv::TDocNode* item = tree.AddItemNode(Numbered("Item ", i), project,
                                            std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      for (int j = 0; j < 9 && made + 1 < items; ++j, ++made) {
        tree.AddItemNode(Numbered("Note ", j), item,
                         std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      }
    }
  }
}

struct TBench {
  std::shared_ptr<nv::cfb::TMemoryFileSystem> fs = std::make_shared<nv::cfb::TMemoryFileSystem>();
  nv::cfb::TScopedByteStoreFactory installed{fs};
  nv::TEncryptionState encryption;
  nv::TBlowfish blowfish;
  TSilentMessageBox box;
  nv::TNoProgress progress;

  explicit TBench(bool encrypted) {
    encryption.chkEncrypt = encrypted;
    if (encrypted) encryption.fPassword = "benchmark pass phrase";
  }
  bool Save(nv::TDocTree& tree) {
    nv::TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
    return nv::StoreEncryptionFlag("doc.nvd", encryption, box) &&
           nv::SaveResources(context, "doc.nvd");
  }
  nv::TLoadResult Load(nv::TDocTree& tree) {
    nv::TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
    return nv::LoadResources(context, "doc.nvd");
  }
};

void PerItem(benchmark::State& state, int items) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["us_per_item"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * items / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Save(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TBench bench(state.range(1) != 0);
  nv::TDocTree tree;
  BuildTree(tree, items);
  for (auto _ : state) {
    if (!bench.Save(tree)) state.SkipWithError("save failed");
  }
  PerItem(state, items);
  state.counters["file_MB"] = static_cast<double>(bench.fs->Contents("doc.nvd").size()) / 1e6;
}

void BM_Load(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TBench bench(state.range(1) != 0);
  {
    nv::TDocTree tree;
    BuildTree(tree, items);
    if (!bench.Save(tree)) state.SkipWithError("save failed");
  }
  for (auto _ : state) {
    nv::TDocTree tree;
    if (bench.Load(tree) != nv::TLoadResult::Loaded) state.SkipWithError("load failed");
    if (tree.TotalCount() < items) state.SkipWithError("items missing");
    state.PauseTiming();
    tree.ClearTree();  // the freeing of the tree is not the reader's cost
    state.ResumeTiming();
  }
  PerItem(state, items);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int encrypted : {0, 1}) {
    for (int items : {1000, 10000, 100000}) b->Args({items, encrypted});
  }
  b->ArgNames({"items", "encrypted"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_Load)->Apply(Sizes);

}  // namespace
