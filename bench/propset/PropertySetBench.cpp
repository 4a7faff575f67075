// Cost of saving and loading property sets: the 13-property summary set, a large set, and a
// hostile section whose count claims four billion entries.
#include <benchmark/benchmark.h>

#include "storage/propset/TPropertySet.h"

namespace {

nv::TPropertySet SummaryLike() {
  nv::TPropertySet set({}, {});
  set.AddSmallInt(1252, 1);
  for (uint32_t id : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 18u}) set.AddString("A typical value", id);
  for (uint32_t id : {14u, 15u, 16u}) set.AddInteger(1000, id);
  return set;
}

nv::TPropertySet Large(int count) {
  nv::TPropertySet set({}, {});
  for (int i = 0; i < count; ++i) {
    if (i % 2)
      set.AddString("text of some length", i);
    else
      set.AddInteger(i, i);
  }
  return set;
}

std::vector<uint8_t> Saved(const nv::TPropertySet& set) {
  nv::TMemoryStream s;
  set.SaveToStream(&s);
  return s.Bytes();
}

void BM_SaveSummary(benchmark::State& state) {
  const nv::TPropertySet set = SummaryLike();
  for (auto _ : state) {
    nv::TMemoryStream s;
    benchmark::DoNotOptimize(set.SaveToStream(&s));
  }
}
BENCHMARK(BM_SaveSummary);

void BM_LoadSummary(benchmark::State& state) {
  const auto bytes = Saved(SummaryLike());
  for (auto _ : state) {
    nv::TMemoryStream s(bytes);
    nv::TPropertySet set({}, {});
    benchmark::DoNotOptimize(set.LoadFromStream(&s));
  }
}
BENCHMARK(BM_LoadSummary);

void BM_LoadLarge(benchmark::State& state) {
  const auto bytes = Saved(Large(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    nv::TMemoryStream s(bytes);
    nv::TPropertySet set({}, {});
    benchmark::DoNotOptimize(set.LoadFromStream(&s));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadLarge)->Arg(1000)->Arg(100000);

// A 1 MiB section of zero bytes whose count says 0xFFFFFFFF: the reader stops at the table's
// end, so the time follows the section's size, not the count.
void BM_LoadHostileCount(benchmark::State& state) {
  auto bytes = Saved(nv::TPropertySet({}, {}));
  bytes.resize(48 + (1 << 20), 0);
  const uint32_t size = 1 << 20;
  for (int i = 0; i < 4; ++i) bytes[48 + i] = static_cast<uint8_t>(size >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[52 + i] = 0xFF;
  for (auto _ : state) {
    nv::TMemoryStream s(bytes);
    nv::TPropertySet set({}, {});
    benchmark::DoNotOptimize(set.LoadFromStream(&s));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadHostileCount);

}  // namespace
