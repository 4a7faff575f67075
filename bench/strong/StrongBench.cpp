// Opening a document of 10,000 items (1 KB pages, projects of 100 items) from a real file through
// the open flow that the window and nvd share: with the legacy encryption (flag, digest, decipher
// check, tree) against the strong one (key block, unsealing, tree). The key derivation is
// measured apart: the strong file of the open benchmark is written at the cheapest costs, and
// BM_KeyDerivation unwraps a key at the default costs. Compare BM_OpenStrong with BM_OpenLegacy
// as a ratio within one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "document/open/TDocumentOpen.h"
#include "document/strong/StrongDocument.h"

namespace {

constexpr char kPassPhrase[] = "benchmark pass phrase";

class TSilentMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string&, nv::TMsgButtons) override {
    return nv::TMsgResult::Ok;
  }
};

void BuildTree(nv::TDocTree& tree, int items) {
  const std::string page(1024 - 2, 'p');  // 1 KB with its CR LF
  int made = 0;
  for (int p = 0; made < items; ++p) {
    nv::TDocNode* project = tree.AddProjectNode("Project " + std::to_string(p));
    for (int i = 0; i < 10 && made < items; ++i, ++made) {
      nv::TDocNode* item =
          tree.AddItemNode("Item " + std::to_string(i), project,
                           std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      for (int j = 0; j < 9 && made + 1 < items; ++j, ++made) {
        tree.AddItemNode("Note " + std::to_string(j), item,
                         std::make_unique<nv::TPage>(std::vector<std::string>{page}));
      }
    }
  }
}

// A temporary folder with the same tree saved both ways.
struct TFiles {
  std::string folder;
  std::string legacy;
  std::string strong;
  std::string strongDefault;  // the same at the default costs
  nv::TBlowfish blowfish;
  TSilentMessageBox box;
  nv::TNoProgress progress;
  int items;

  explicit TFiles(int itemCount) : items(itemCount) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nv_strong_bench_XXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : ".";
    legacy = folder + "/legacy.nvd";
    strong = folder + "/strong.nvd";
    strongDefault = folder + "/strong-default.nvd";
    nv::TDocTree tree;
    BuildTree(tree, items);
    nv::TEncryptionState encryption;
    encryption.chkEncrypt = true;
    encryption.fPassword = kPassPhrase;
    nv::TDocIoContext io{tree, encryption, blowfish, box, progress, {}, nullptr};
    nv::StoreEncryptionFlag(legacy, encryption, box);
    nv::SaveResources(io, legacy);
    const auto cheap = nv::TStrongKey::Create(kPassPhrase, nv::strong::TKdfParams{1, 8192});
    if (cheap) nv::WriteStrongDocument(strong, io, nullptr, *cheap);
    const auto full = nv::TStrongKey::Create(kPassPhrase, nv::strong::DefaultKdfParams());
    if (full) nv::WriteStrongDocument(strongDefault, io, nullptr, *full);
  }
  ~TFiles() { std::filesystem::remove_all(folder); }

  static TFiles& Get() {
    static TFiles files(10000);
    return files;
  }
};

// Reads (and deciphers) every page, as a search or an export does after the open.
int64_t ReadEveryPage(const nv::TDocTree& tree) {
  int64_t lines = 0;
  for (const nv::TDocNode* node : tree.TreeOrder()) {
    if (node->Page()) lines += node->Page()->Count();
  }
  return lines;
}

// Opens `path` with the pass phrase as the window does, then reads every page when
// `readPages`; the tree is freed outside the timing.
void Open(benchmark::State& state, TFiles& files, const std::string& path, bool readPages) {
  for (auto _ : state) {
    nv::TDocTree tree;
    nv::TEncryptionState encryption;
    nv::TSummaryInformation summary;
    nv::TOpenContext context{
        tree, encryption, files.blowfish, files.box, files.progress, summary, [] {
          return std::optional<std::string>(kPassPhrase);
        }};
    if (nv::OpenDocumentFile(path, context).status != nv::TOpenStatus::Loaded) {
      state.SkipWithError("open failed");
    }
    if (tree.TotalCount() < files.items) state.SkipWithError("items missing");
    if (readPages) benchmark::DoNotOptimize(ReadEveryPage(tree));
    state.PauseTiming();
    tree.ClearTree();  // the freeing of the tree is not the reader's cost
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// The legacy open leaves the pages in the file until they are needed; the strong one unseals
// the whole image, so the like-for-like figure reads every page in both (the /1 runs).
void BM_OpenLegacy(benchmark::State& state) {
  Open(state, TFiles::Get(), TFiles::Get().legacy, state.range(0) != 0);
}

void BM_OpenStrong(benchmark::State& state) {
  Open(state, TFiles::Get(), TFiles::Get().strong, state.range(0) != 0);
}

// Unwrapping the data key at the default costs: what an open adds once per pass phrase typed.
void BM_KeyDerivation(benchmark::State& state) {
  TFiles& files = TFiles::Get();
  nv::TStrongHeader header;
  if (nv::ReadStrongHeader(files.strongDefault, header).kind != nv::TStrongOpen::Loaded) {
    state.SkipWithError("no key block");
  }
  for (auto _ : state) {
    std::optional<nv::TStrongKey> key;
    if (nv::UnlockStrongKey(header, kPassPhrase, key).kind != nv::TStrongOpen::Loaded) {
      state.SkipWithError("unlock failed");
    }
  }
}

BENCHMARK(BM_OpenLegacy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenStrong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
