// Cost per element of writing and reading a document-shaped compound file: N storages nested
// three deep (each top storage holds 9 storages of 10 each), each with one 100-byte DATA stream.
// Written to a real file and committed with fsync; read back with a walk of every storage.
// The last file of each size stays at $TMPDIR/nv_cfb_bench_<N>.cfb for comparison with other
// readers; the files of large streams are removed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"

namespace {

using namespace nv;

constexpr uint32_t kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;
constexpr uint32_t kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

std::string PathFor(int64_t n) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/nv_cfb_bench_" + std::to_string(n) + ".cfb";
}

std::u16string Name(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return Utf8ToUtf16(s);
}

bool AddNode(const StoragePtr& parent, const std::u16string& name, const std::vector<uint8_t>& data,
             StoragePtr* out) {
  if (Failed(parent->CreateStorage(name, kCreate, out))) return false;
  StreamPtr s;
  if (Failed((*out)->CreateStream(u"DATA", kCreate, &s))) return false;
  uint32_t written = 0;
  return Succeeded(s->Write(data.data(), static_cast<uint32_t>(data.size()), &written));
}

bool WriteFile(const std::string& path, int64_t n) {
  const std::vector<uint8_t> data(100, 0x41);
  StoragePtr root;
  if (Failed(StgCreateDocfile(path, kCreate, &root))) return false;
  for (int64_t top = 0; top < n / 100; ++top) {
    StoragePtr project;
    if (!AddNode(root, Name("PROJECT", static_cast<int>(top)), data, &project)) return false;
    for (int i = 0; i < 9; ++i) {
      StoragePtr node;
      if (!AddNode(project, Name("NODE", i), data, &node)) return false;
      for (int j = 0; j < 10; ++j) {
        StoragePtr leaf;
        if (!AddNode(node, Name("NODE", j), data, &leaf)) return false;
      }
    }
  }
  return root->Commit(STGC_DEFAULT) == S_OK;
}

// Opens the file and reads every DATA stream; returns the number of storages seen.
int64_t ReadFile(const std::string& path) {
  StoragePtr root;
  if (Failed(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root))) return -1;
  int64_t count = 0;
  std::vector<StoragePtr> pending{root};
  std::vector<uint8_t> buffer(256);
  std::vector<STATSTG> children;
  while (!pending.empty()) {
    StoragePtr storage = std::move(pending.back());
    pending.pop_back();
    storage->EnumElements(&children);
    for (const auto& child : children) {
      if (child.type == STGTY_STREAM) {
        StreamPtr s;
        uint32_t read = 0;
        if (Failed(storage->OpenStream(child.name, kRead, &s)) ||
            Failed(s->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &read)) ||
            read != 100) {
          return -1;
        }
      } else {
        StoragePtr sub;
        if (Failed(storage->OpenStorage(child.name, kRead, &sub))) return -1;
        pending.push_back(std::move(sub));
        ++count;
      }
    }
  }
  return count;
}

void BM_WriteCommit(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = PathFor(n);
  for (auto _ : state) {
    if (!WriteFile(path, n)) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_OpenAndReadAll(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = PathFor(n);
  if (!WriteFile(path, n)) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (ReadFile(path) != n) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Times opens of the file at `path`, which holds `n` elements.
void TimeOpens(benchmark::State& state, const std::string& path, int64_t n) {
  for (auto _ : state) {
    StoragePtr root;
    if (Failed(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root)))
      state.SkipWithError("open failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_OpenOnly(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = PathFor(n);
  if (!WriteFile(path, n)) state.SkipWithError("write failed");
  TimeOpens(state, path, n);
}

// A file of `n` streams of 1 MiB each (as a document of 1 MB pages): opening for reading walks no
// chain of them and reads none of their FAT, so its cost follows the streams, not the sectors.
void BM_OpenLargeStreams(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = PathFor(n) + "-large";
  {
    const std::vector<uint8_t> data(1024 * 1024, 0x42);
    StoragePtr root;
    if (Failed(StgCreateDocfile(path, kCreate, &root))) state.SkipWithError("create failed");
    for (int64_t i = 0; root && i < n; ++i) {
      StreamPtr s;
      uint32_t written = 0;
      if (Failed(root->CreateStream(Name("PAGE", static_cast<int>(i)), kCreate, &s)) ||
          Failed(s->Write(data.data(), static_cast<uint32_t>(data.size()), &written))) {
        state.SkipWithError("write failed");
        break;
      }
    }
    if (root && root->Commit(STGC_DEFAULT) != S_OK) state.SkipWithError("commit failed");
  }
  TimeOpens(state, path, n);
  std::remove(path.c_str());
}

BENCHMARK(BM_WriteCommit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargeStreams)->Arg(64)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
