// Saving and loading whole documents: N items with 1 KB pages, in projects of 100 items
// (10 items with 9 children each), plain and encrypted, on a compound file held in memory
// and on a real file (written through to the disk by the final flush).
//
// The file in memory is a plain byte store that keeps its capacity from save to save, made
// once before the timing, so that the cost is the document store's: the test file system's
// model of a crash copies every byte at each flush, and a fresh buffer of the whole file costs
// its page faults at each save, both of which grow with the file rather than with the items.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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
      nv::TDocNode* item =
          tree.AddItemNode(Numbered("Item ", i), project,
                           std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      for (int j = 0; j < 9 && made + 1 < items; ++j, ++made) {
        tree.AddItemNode(Numbered("Note ", j), item,
                         std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      }
    }
  }
}

// Files in memory by name, each a byte store that a new file of the same name empties.
class TMemoryFiles final : public nv::cfb::TByteStoreFactory {
 public:
  nv::HRESULT Open(const std::string& path, nv::cfb::TStoreMode mode, bool,
                   std::shared_ptr<nv::cfb::TByteStore>* out) override {
    std::shared_ptr<nv::cfb::TMemoryByteStore>& store = fStores[path];
    const bool creates =
        mode == nv::cfb::TStoreMode::Create || mode == nv::cfb::TStoreMode::CreateOrReplace;
    if (!store) {
      if (!creates) return nv::STG_E_FILENOTFOUND;
      store = std::make_shared<nv::cfb::TMemoryByteStore>();
    }
    if (creates) store->SetSize(0);
    *out = store;
    return nv::S_OK;
  }
  size_t Size(const std::string& path) const {
    const auto found = fStores.find(path);
    return found == fStores.end() ? 0 : found->second->Bytes().size();
  }

 private:
  std::map<std::string, std::shared_ptr<nv::cfb::TMemoryByteStore>> fStores;
};

struct TBench {
  std::shared_ptr<TMemoryFiles> fs;
  std::unique_ptr<nv::cfb::TScopedByteStoreFactory> installed;
  std::string folder;
  std::string path = "doc.nvd";
  nv::TEncryptionState encryption;
  nv::TBlowfish blowfish;
  TSilentMessageBox box;
  nv::TNoProgress progress;

  TBench(bool encrypted, bool onDisk) {
    encryption.chkEncrypt = encrypted;
    if (encrypted) encryption.fPassword = "benchmark pass phrase";
    if (onDisk) {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "nv_docio_bench_XXXXXX").string();
      folder = mkdtemp(pattern.data()) ? pattern : "";
      path = folder + "/doc.nvd";
    } else {
      fs = std::make_shared<TMemoryFiles>();
      installed = std::make_unique<nv::cfb::TScopedByteStoreFactory>(fs);
    }
  }
  ~TBench() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  bool Save(nv::TDocTree& tree) {
    nv::TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
    return nv::StoreEncryptionFlag(path, encryption, box) && nv::SaveResources(context, path);
  }
  nv::TLoadResult Load(nv::TDocTree& tree) {
    nv::TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
    return nv::LoadResources(context, path);
  }
  double FileMB() const {
    return static_cast<double>(fs ? fs->Size(path) : std::filesystem::file_size(path)) / 1e6;
  }
};

void PerItem(benchmark::State& state, int items) {
  state.SetItemsProcessed(state.iterations() * items);
  // Seconds per item, shown with a unit prefix.
  state.counters["per_item"] = benchmark::Counter(
      items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Page faults of the process so far: memory a save takes fresh from the kernel.
double MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

void BM_Save(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TBench bench(state.range(1) != 0, state.range(2) != 0);
  nv::TDocTree tree;
  BuildTree(tree, items);
  // The first save makes the file in memory as large as it gets (a large one is timed once).
  if (!bench.Save(tree)) state.SkipWithError("save failed");
  const double faultsBefore = MinorFaults();
  for (auto _ : state) {
    if (!bench.Save(tree)) state.SkipWithError("save failed");
  }
  PerItem(state, items);
  state.counters["file_MB"] = bench.FileMB();
  state.counters["faults"] =
      benchmark::Counter(MinorFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
}

// The memory traffic a save cannot avoid, for comparison with BM_Save: the tree walked in
// order, each page's text and its node's two directory entries appended to a buffer that keeps
// its capacity. No engine, no allocations per item.
void BM_SaveFloor(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  nv::TDocTree tree;
  BuildTree(tree, items);
  constexpr size_t kEntriesPerNode = 2 * 128;  // the node's storage and its DATA stream
  std::string store;
  for (auto _ : state) {
    store.clear();
    for (const nv::TDocNode* node : tree.TreeOrder()) {
      store += node->Caption();
      if (const nv::TPage* page = node->Page()) page->AppendText(store);
      store.append(kEntriesPerNode, '\0');
    }
    benchmark::DoNotOptimize(store.data());
  }
  PerItem(state, items);
  state.counters["file_MB"] = static_cast<double>(store.size()) / 1e6;
}

void BM_Load(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  TBench bench(state.range(1) != 0, state.range(2) != 0);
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
  for (int disk : {0, 1}) {
    for (int encrypted : {0, 1}) {
      for (int items : {1000, 10000, 100000}) b->Args({items, encrypted, disk});
    }
  }
  b->ArgNames({"items", "encrypted", "disk"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_SaveFloor)
    ->ArgName("items")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
