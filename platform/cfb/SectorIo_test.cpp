// The sector I/O layer: what is read is what was written, whichever path each transfer takes,
// small transfers cost one store call per block, and a failed write-back is reported.
#include "platform/cfb/SectorIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

constexpr size_t kBlock = TSectorIo::kBlockSize;

TEST(SectorIo, MixedTransfersReadBackAsAPlainArrayWould) {
  for (uint16_t shift : {uint16_t{9}, uint16_t{12}}) {
    SCOPED_TRACE(shift);
    auto store = std::make_shared<TMemoryByteStore>();
    TSectorIo io(store, shift, true);
    std::vector<uint8_t> model;
    std::mt19937 random(shift);
    const uint32_t ss = io.SectorSize();
    auto pick = [&](uint64_t n) {
      return std::uniform_int_distribution<uint64_t>(0, n - 1)(random);
    };
    for (int step = 0; step < 3000; ++step) {
      // Small values, whole sectors and transfers of a block or more, aligned or not.
      const uint64_t kind = pick(4);
      const uint64_t offset = kind == 1 ? pick(64) * ss : pick(12 * kBlock);
      const size_t count = static_cast<size_t>(kind == 0   ? 1 + pick(16)
                                               : kind == 1 ? ss * (1 + pick(4))
                                               : kind == 2 ? kBlock + pick(2 * kBlock)
                                                           : 1 + pick(3 * ss));
      if (pick(2) == 0) {
        const auto data = testing::Bytes(count, static_cast<uint8_t>(step));
        ASSERT_EQ(io.WriteBytes(offset, data.data(), count), S_OK);
        if (model.size() < offset + count) model.resize(offset + count, 0);
        std::copy(data.begin(), data.end(), model.begin() + static_cast<ptrdiff_t>(offset));
      } else {
        std::vector<uint8_t> got(count, 0xEE), want(count, 0);
        ASSERT_EQ(io.ReadBytes(offset, got.data(), count), S_OK);
        for (size_t i = 0; i < count && offset + i < model.size(); ++i) want[i] = model[offset + i];
        ASSERT_EQ(got, want) << "step " << step << " at " << offset << " for " << count;
      }
      if (step % 500 == 499) {
        ASSERT_EQ(io.Flush(), S_OK);
        std::vector<uint8_t> stored = store->Bytes();
        stored.resize(model.size(), 0);
        ASSERT_EQ(stored, model) << "after step " << step;
      }
    }
  }
}

TEST(SectorIo, SmallTransfersCostOneStoreCallPerBlock) {
  auto store = std::make_shared<testing::TCountingStore>();
  constexpr size_t kBytes = 16 * kBlock;
  {
    TSectorIo io(store, 9, true);
    for (uint32_t i = 0; i < kBytes / 4; ++i) ASSERT_EQ(io.WriteBytes(4 * i, &i, 4), S_OK);
    ASSERT_EQ(io.Flush(), S_OK);
  }
  EXPECT_LE(store->writes, static_cast<int64_t>(kBytes / kBlock));
  store->reads = 0;
  TSectorIo io(store, 9, false);
  for (uint32_t i = 0; i < kBytes / 4; ++i) {
    uint32_t value = 0;
    ASSERT_EQ(io.ReadBytes(4 * i, &value, 4), S_OK);
    ASSERT_EQ(value, i);
  }
  EXPECT_LE(store->reads, static_cast<int64_t>(kBytes / kBlock));
}

// A read that jumps into the middle of a block, as the reader does to the start of each large
// stream, reads only the pages it asks for; reading on through that block reads the rest of it.
TEST(SectorIo, AJumpReadsItsPagesAndAScanTheWholeBlock) {
  const auto bytes = testing::Bytes(16 * kBlock, 3);
  auto store = std::make_shared<testing::TCountingStore>(bytes);
  TSectorIo io(store, 9, false);
  for (size_t k = 1; k < 16; k += 2) {
    const size_t at = k * kBlock + 10000;
    uint8_t got[8] = {};
    ASSERT_EQ(io.ReadBytes(at, got, sizeof got), S_OK);
    EXPECT_TRUE(std::equal(got, got + sizeof got, bytes.begin() + static_cast<ptrdiff_t>(at)));
  }
  EXPECT_EQ(store->bytesRead, 8 * TSectorIo::kPageSize);
  store->bytesRead = 0;
  store->reads = 0;
  std::vector<uint8_t> got(256);
  for (size_t at = 15 * kBlock + 10000; at + got.size() <= 16 * kBlock; at += got.size()) {
    ASSERT_EQ(io.ReadBytes(at, got.data(), got.size()), S_OK);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<ptrdiff_t>(at)));
  }
  EXPECT_EQ(store->reads, 2);  // what lies before and after the page read first
  EXPECT_EQ(store->bytesRead, kBlock - TSectorIo::kPageSize);
}

TEST(SectorIo, AFailedWriteBackIsReportedByTheCallThatMakesItAndKept) {
  auto files = std::make_shared<TMemoryFileSystem>();
  TFaultPlan plan;
  plan.failWriteNumber = 1;
  TFaultyFileFactory faulty(files, plan);
  std::shared_ptr<TByteStore> store;
  ASSERT_EQ(faulty.Open("f", TStoreMode::Create, true, &store), S_OK);
  TSectorIo io(store, 9, true);
  const uint32_t value = 7;
  EXPECT_EQ(io.WriteBytes(10, &value, 4), S_OK);  // kept in its block
  HRESULT hr = S_OK;
  for (size_t b = 1; b <= TSectorIo::kBlocks && Succeeded(hr); ++b) {
    hr = io.WriteBytes(b * kBlock + 10, &value, 4);
  }
  EXPECT_EQ(hr, STG_E_MEDIUMFULL);  // making room wrote the first block back, and that failed
  EXPECT_EQ(io.FirstError(), STG_E_MEDIUMFULL);
  EXPECT_EQ(io.Flush(), STG_E_MEDIUMFULL);
}

}  // namespace
}  // namespace nv::cfb
