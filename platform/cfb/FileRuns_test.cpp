// Bytes of streams read straight from the file by their runs: the same bytes as the stream
// gives, on several threads at once.
#include "platform/cfb/FileRuns.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

using testing::Bytes;
using testing::CreateRoot;
using testing::kOpenR;
using testing::NewStore;
using testing::Numbered;
using testing::OpenRoot;

// Streams in the mini stream and in regular sectors, written in turns so that their chains
// are broken into runs that lie between each other's.
constexpr size_t kSizes[] = {100, 3000, 4095, 4096, 9000, 70000};

// The inner scope lets go of the streams and the root before the bytes are taken. Nothing here
// commits, so the sample counts on that release to have put everything into the store.
std::vector<uint8_t> Sample() {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    std::vector<StreamPtr> streams(std::size(kSizes));
    for (size_t i = 0; i < streams.size(); ++i) {
      EXPECT_EQ(root->CreateStream(Numbered("S", i), testing::kCreate, &streams[i]), S_OK);
    }
    // The largest size is reached in 100 rounds of 700 bytes. Shorter streams drop out on the way:
    // the one of 9000 gets twelve full pieces and then 600 bytes in its thirteenth round.
    for (size_t at = 0; at < 70000; at += 700) {
      for (size_t i = 0; i < streams.size(); ++i) {
        const std::vector<uint8_t> bytes = Bytes(kSizes[i], static_cast<uint8_t>(i));
        // Also keeps the subtraction below from wrapping round for a stream that is already
        // complete.
        if (at >= bytes.size()) continue;
        const auto n = static_cast<uint32_t>(std::min<size_t>(700, bytes.size() - at));
        EXPECT_EQ(streams[i]->Write(bytes.data() + at, n, nullptr), S_OK);
      }
    }
  }
  return store->Bytes();
}

// An empty result may mean a failed search or a range that holds nothing, so callers look at `*hr`
// as well.
std::vector<uint8_t> ReadByRuns(IStream& stream, uint64_t pos, size_t count, HRESULT* hr) {
  TFileRuns runs;
  *hr = runs.Find(stream, pos, count);
  if (Failed(*hr)) return {};
  std::vector<uint8_t> out(runs.Size());
  size_t got = 0;
  *hr = runs.Read(out.data(), &got);
  // Drops the part of the buffer that a failed read did not fill.
  out.resize(got);
  return out;
}

TEST(FileRuns, GiveTheBytesOfTheStreamForEveryRange) {
  StoragePtr root = OpenRoot(Sample(), STGM_READ);
  ASSERT_TRUE(root);
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const std::vector<uint8_t> bytes = Bytes(kSizes[i], static_cast<uint8_t>(i));
    StreamPtr stream;
    ASSERT_EQ(root->OpenStream(Numbered("S", i), kOpenR, &stream), S_OK);
    const size_t size = bytes.size();
    // {63, 2} takes the last byte of one 64-byte mini sector and the first of the next. The two
    // empty ranges, at the start and exactly at the end, must succeed with no bytes.
    const std::pair<size_t, size_t> ranges[] = {
        {0, size}, {0, 0}, {1, size - 1}, {63, 2}, {size / 3, size / 3}, {size, 0}};
    for (const auto& [pos, count] : ranges) {
      HRESULT hr;
      EXPECT_EQ(ReadByRuns(*stream, pos, count, &hr),
                std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(pos),
                                     bytes.begin() + static_cast<ptrdiff_t>(pos + count)))
          << "stream " << i << " at " << pos << " for " << count;
      EXPECT_EQ(hr, S_OK);
    }
    // Fewer at the end, as a read gives.
    HRESULT hr;
    // Asks for one byte more than is left from position 1.
    EXPECT_EQ(ReadByRuns(*stream, 1, size, &hr),
              std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
    EXPECT_EQ(hr, S_OK);
    // A position beyond the end is no failure: the search succeeds and finds nothing.
    EXPECT_EQ(ReadByRuns(*stream, size + 7, 10, &hr), std::vector<uint8_t>());
    EXPECT_EQ(hr, S_OK);
  }
}

TEST(FileRuns, AreFoundByTheNamesDownToTheStream) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage(u"SUB", testing::kCreate, &sub), S_OK);
    ASSERT_EQ(testing::WriteStream(sub, u"INNER", Bytes(300, 9)), S_OK);
    ASSERT_EQ(testing::WriteStream(root, u"TOP", Bytes(5000, 8)), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  const auto read = [&](std::vector<std::u16string> path, uint64_t pos, size_t count, HRESULT* hr) {
    TFileRuns runs;
    *hr = runs.Find(*root, path, pos, count);
    std::vector<uint8_t> out(runs.Size());
    size_t got = 0;
    if (Succeeded(*hr)) *hr = runs.Read(out.data(), &got);
    return out;
  };
  HRESULT hr;
  const std::vector<uint8_t> inner = Bytes(300, 9);
  // From 10 on only 290 of the 1000 bytes asked for exist, and just those come back.
  EXPECT_EQ(read({u"SUB", u"INNER"}, 10, 1000, &hr),
            std::vector<uint8_t>(inner.begin() + 10, inner.end()));
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(read({u"sub", u"inner"}, 0, 300, &hr), inner);  // names compare as the format's do
  EXPECT_EQ(read({u"TOP"}, 0, 5000, &hr), Bytes(5000, 8));
  // In turn: a wrong last name, a path that ends at a storage, a stream used as if it were a
  // storage, a name that exists only one level further down, and no name at all.
  for (const std::vector<std::u16string>& missing : std::vector<std::vector<std::u16string>>{
           {u"SUB", u"OTHER"}, {u"SUB"}, {u"TOP", u"INNER"}, {u"INNER"}, {}}) {
    read(missing, 0, 10, &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND) << missing.size();
  }
}

TEST(FileRuns, AreReadOnSeveralThreadsAtOnce) {
  StoragePtr root = OpenRoot(Sample(), STGM_READ);
  ASSERT_TRUE(root);
  // Sized before any thread starts, as is `read` below, so that no element moves while a thread
  // holds a reference to it. Each thread touches only the elements with its own index.
  std::vector<TFileRuns> runs(std::size(kSizes));
  std::vector<StreamPtr> streams(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(root->OpenStream(Numbered("S", i), kOpenR, &streams[i]), S_OK);
    // The search uses the engine's objects and so stays on this thread; the threads below call
    // only Read and Size.
    ASSERT_EQ(runs[i].Find(*streams[i], 0, kSizes[i]), S_OK);
  }
  std::vector<std::vector<uint8_t>> read(runs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        read[i].assign(runs[i].Size(), 0);
        size_t got = 0;
        // No sample stream is empty, so a cleared buffer makes the comparison after the join fail.
        if (Failed(runs[i].Read(read[i].data(), &got))) read[i].clear();
      }
    });
  }
  // The results may be looked at only once their threads have ended.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(read[i], Bytes(kSizes[i], static_cast<uint8_t>(i))) << i;
  }
}

// The refusal depends on the mode of the file alone: nothing is written here before the search.
TEST(FileRuns, AreNotFoundInAFileOpenForWriting) {
  StoragePtr root = OpenRoot(Sample(), STGM_READWRITE);
  ASSERT_TRUE(root);
  StreamPtr stream;
  ASSERT_EQ(root->OpenStream(u"S0", testing::kOpenRW, &stream), S_OK);
  TFileRuns runs;
  EXPECT_EQ(runs.Find(*stream, 0, 10), STG_E_UNIMPLEMENTEDFUNCTION);
}

}  // namespace
}  // namespace nv::cfb
