// The engine through its public interface: what is written reads back, after a commit, a
// release or a reopen.
#include "platform/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/NameOrder.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::CheckTree;
using testing::CreateRoot;
using testing::Names;
using testing::NewStore;
using testing::Numbered;
using testing::OpenRoot;
using testing::ReadAll;
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

// Reads every storage and stream below `storage` into a flat map "path" -> bytes.
void Walk(const StoragePtr& storage, const std::u16string& path,
          std::map<std::u16string, std::vector<uint8_t>>& out) {
  // The map comes back through a reference because gtest's ASSERT macros return without a value
  // and so need a void function. A failed one leaves only this call: the caller goes on with a
  // partial map.
  std::vector<STATSTG> stats;
  ASSERT_EQ(storage->EnumElements(&stats), S_OK);
  for (const auto& s : stats) {
    if (s.type == STGTY_STREAM) {
      HRESULT hr;
      out[Cat(path, u"/", s.name)] = ReadAll(storage, s.name, &hr);
      ASSERT_EQ(hr, S_OK);
    } else {
      StoragePtr child;
      ASSERT_EQ(storage->OpenStorage(s.name, kOpenR, &child), S_OK);
      // A storage gets a key ending in '/', which no element name can contain, so an empty storage
      // shows in the comparison and cannot pass for an empty stream. The recursion gets the path
      // without that slash: B in A is keyed "/A/B/", and a stream in it "/A/B/" plus its name.
      out[Cat(Cat(path, u"/", s.name), u"/")] = {};
      Walk(child, Cat(path, u"/", s.name), out);
    }
  }
}

// ---- round trips ----

TEST(CompoundFile, StreamsOfEverySizeRoundTripInNestedStorages) {
  // The sizes lie on both sides of the format's limits: 64 bytes is a mini sector, 512 a sector,
  // and from 4096 on a stream has its own sectors instead of a place in the mini stream. 70000
  // bytes take 137 sectors, more than the 128 entries of one FAT sector.
  const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000};
  auto store = NewStore();
  std::map<std::u16string, std::vector<uint8_t>> expected;
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr a, b;
    ASSERT_EQ(root->CreateStorage(u"A", kCreate, &a), S_OK);
    ASSERT_EQ(a->CreateStorage(u"B", kCreate, &b), S_OK);
    expected[u"/A/"] = {};
    expected[u"/A/B/"] = {};
    for (size_t i = 0; i < sizes.size(); ++i) {
      const std::u16string name = Numbered("S", sizes[i]);
      // The sizes are dealt out in turn: 0, 64, 512 and 4097 go to the root, 1, 65, 4095 and 70000
      // to A, and 63, 511 and 4096 to B.
      const StoragePtr& parent = i % 3 == 0 ? root : i % 3 == 1 ? a : b;
      const std::u16string path = i % 3 == 0 ? u"" : i % 3 == 1 ? u"/A" : u"/A/B";
      auto data = Bytes(sizes[i], static_cast<uint8_t>(i));
      ASSERT_EQ(WriteStream(parent, name, data), S_OK);
      expected[Cat(path, u"/", name)] = data;
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The header and the sectors of a version 3 file take 512 bytes each, so a finished file has no
  // partial sector at its end.
  EXPECT_EQ(store->Bytes().size() % 512, 0u);
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ | STGM_SHARE_DENY_WRITE);
  ASSERT_TRUE(root);
  std::map<std::u16string, std::vector<uint8_t>> actual;
  Walk(root, u"", actual);
  // Comparing whole maps also catches an element that should not be there, which looking up the
  // expected names would miss.
  EXPECT_EQ(actual, expected);
}

TEST(CompoundFile, ReleaseWithoutCommitStillWritesTheDirectory) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    // Ten bytes go to the mini stream, so the release has the mini FAT to write as well as the
    // directory, FAT and header.
    ASSERT_EQ(WriteStream(root, u"DATA", Bytes(10, 1)), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(ReadAll(root, u"DATA"), Bytes(10, 1));
}

// A store in memory whose reads can be made to fail, as a disk's can.
class TFailingReads final : public TByteStore {
 public:
  explicit TFailingReads(std::vector<uint8_t> bytes) : fInner(std::move(bytes)) {}
  // Writes still pass while reads fail, so a failure seen by the engine in that state can only
  // have come from a read.
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
    if (failReads) {
      *got = 0;
      return STG_E_READFAULT;
    }
    return fInner.ReadAt(offset, buffer, count, got);
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    return fInner.WriteAt(offset, buffer, count);
  }
  HRESULT GetSize(uint64_t* size) override { return fInner.GetSize(size); }
  HRESULT SetSize(uint64_t size) override { return fInner.SetSize(size); }
  HRESULT Flush() override { return S_OK; }
  // Takes the bytes straight from the inner store, whatever failReads says.
  const std::vector<uint8_t>& Bytes() const { return fInner.Bytes(); }
  bool failReads = false;

 private:
  TMemoryByteStore fInner;
};

// A commit may have to read part of a block in before it writes the rest: when that read fails,
// the commit fails. It never reports success for a file that does not read back.
TEST(CompoundFile, ACommitWhoseReadsFailReportsIt) {
  // The shapes vary what a commit has to touch. 700 small streams make a long directory: with the
  // root 701 entries, four to a sector, or 176 sectors. 300000 bytes take 586 sectors and so
  // several FAT sectors; the last pair is a small file.
  for (const auto& [streams, big] : {std::pair{700u, 0u}, std::pair{1u, 300000u},
                                     std::pair{40u, 300000u}, std::pair{3u, 5000u}}) {
    SCOPED_TRACE(std::to_string(streams) + " streams, " + std::to_string(big) + " bytes");
    auto written = NewStore();
    {
      StoragePtr root = CreateRoot(written);
      for (size_t i = 0; i < streams; ++i)
        ASSERT_EQ(WriteStream(root, Numbered("S", i), Bytes(100, 1)), S_OK);
      if (big > 0) ASSERT_EQ(WriteStream(root, u"BIG", Bytes(big, 2)), S_OK);
    }
    // The finished file is copied into a new store and opened afresh, so the commit cannot count
    // on blocks left in memory by the writing.
    auto store = std::make_shared<TFailingReads>(written->Bytes());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    EXPECT_EQ(ReadAll(root, u"S0"), Bytes(100, 1));
    // At 6000 bytes this stream gets sectors of its own, so the commit has FAT and directory
    // changes to write.
    ASSERT_EQ(WriteStream(root, u"NEW", Bytes(6000, 3)), S_OK);
    store->failReads = true;
    const HRESULT hr = root->Commit(STGC_DEFAULT);
    // Reads must work again before root is released at the end of the pass, since that release may
    // still write to the file.
    store->failReads = false;
    // Both results are allowed, as a commit may need no read at all. A failure must carry the
    // store's own code; a success must leave a file that reads back.
    if (Failed(hr)) {
      EXPECT_EQ(hr, STG_E_READFAULT);
      continue;
    }
    HRESULT reopened;
    // The root is still held here, so the bytes examined are those the commit left, without
    // anything its release might add.
    StoragePtr again = OpenRoot(store->Bytes(), STGM_READ, &reopened);
    ASSERT_TRUE(again) << "a commit said S_OK of a file that opens with " << std::hex << reopened;
    EXPECT_EQ(ReadAll(again, u"NEW"), Bytes(6000, 3));
    EXPECT_EQ(ReadAll(again, Numbered("S", streams - 1)), Bytes(100, 1));
    if (big > 0) EXPECT_EQ(ReadAll(again, u"BIG"), Bytes(big, 2));
  }
}

TEST(CompoundFile, LargeFileUsesDifatSectorsBeyondTheHeader) {
  auto store = NewStore();
  // 9 MiB is 18432 sectors, which need at least 144 FAT sectors of 128 entries. The header has
  // room to list 109, enough for about 6.8 MiB, so the others must be listed in a DIFAT sector.
  const auto big = Bytes(9 * 1024 * 1024, 7);
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"BIG", big), S_OK);
    ASSERT_EQ(WriteStream(root, u"SMALL", Bytes(100, 2)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The raw header is checked first: without this the test would still pass if the file were too
  // small to need a DIFAT sector.
  std::vector<uint8_t> bytes = store->Bytes();
  EXPECT_GT(Get32(bytes.data() + header::kNumFatSectors), kHeaderDifatEntries);
  EXPECT_GE(Get32(bytes.data() + header::kNumDifatSectors), 1u);
  StoragePtr root = OpenRoot(bytes, STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(ReadAll(root, u"BIG"), big);
  EXPECT_EQ(ReadAll(root, u"SMALL"), Bytes(100, 2));
}

TEST(CompoundFile, ResizingAcrossTheMiniStreamCutoffKeepsTheBytes) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &s), S_OK);
  const auto data = Bytes(5000, 3);
  ASSERT_EQ(s->Write(data.data(), 5000, nullptr), S_OK);
  ASSERT_EQ(s->SetSize(100), S_OK);   // regular -> mini
  // Bytes 100 to 4199 must read as zeros, not as what the first write had left there.
  ASSERT_EQ(s->SetSize(4200), S_OK);  // mini -> regular, grown with zeros
  std::vector<uint8_t> expected(data.begin(), data.begin() + 100);
  expected.resize(4200, 0);
  std::vector<uint8_t> got(4200);
  uint32_t read = 0;
  // SetSize does not move the position, which is still 5000 from the write.
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Read(got.data(), 5000, &read), S_OK);
  EXPECT_EQ(read, 4200u);
  EXPECT_EQ(got, expected);
  // An open stream keeps the file open, so it has to go before the root for root.reset() to close
  // the file.
  s.reset();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(ReadAll(root, u"S"), expected);
}

TEST(CompoundFile, WritePastTheEndFillsTheGapWithZeros) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &s), S_OK);
  const uint8_t x = 0xAB;
  uint64_t pos = 0;
  // Seeking past the end is allowed and does not grow the stream; the write that follows does, to
  // 11 bytes.
  ASSERT_EQ(s->Seek(10, STREAM_SEEK_SET, &pos), S_OK);
  ASSERT_EQ(s->Write(&x, 1, nullptr), S_OK);
  // Elements are opened exclusively: while this reference is held, opening the stream again to
  // read it would give STG_E_ACCESSDENIED.
  s.reset();
  std::vector<uint8_t> expected(11, 0);
  expected[10] = 0xAB;
  EXPECT_EQ(ReadAll(root, u"S"), expected);
}

TEST(CompoundFile, InPlaceChangesOnOneStoreReadBackAfterReopen) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"KEEP", Bytes(3000, 1)), S_OK);
    ASSERT_EQ(WriteStream(root, u"REPLACE", Bytes(9000, 2)), S_OK);
    ASSERT_EQ(WriteStream(root, u"DROP", Bytes(200, 3)), S_OK);
    ASSERT_EQ(WriteStream(root, u"GROW", Bytes(100, 6)), S_OK);
  }
  {
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    // Going from 9000 bytes to 50 moves the stream into the mini stream and gives up 18 sectors.
    // NEW, which needs 12, may take some of them, so KEEP and the others show whether reuse
    // damages a neighbour.
    ASSERT_EQ(WriteStream(root, u"REPLACE", Bytes(50, 4)), S_OK);
    ASSERT_EQ(root->DestroyElement(u"DROP"), S_OK);
    ASSERT_EQ(WriteStream(root, u"NEW", Bytes(6000, 5)), S_OK);
    StreamPtr grow;
    ASSERT_EQ(root->OpenStream(u"GROW", kOpenRW, &grow), S_OK);
    ASSERT_EQ(grow->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    const auto more = Bytes(5000, 7);
    // The stream grows from 100 to 5100 bytes, past the 4096 cutoff, so its first 100 bytes must
    // move out of the mini stream ahead of the new ones.
    ASSERT_EQ(grow->Write(more.data(), 5000, nullptr), S_OK);
    grow.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  // Shorter names come first, then code unit order: NEW, then GROW before KEEP, then REPLACE.
  EXPECT_EQ(Names(root), (std::vector<std::u16string>{u"NEW", u"GROW", u"KEEP", u"REPLACE"}));
  EXPECT_EQ(ReadAll(root, u"KEEP"), Bytes(3000, 1));
  EXPECT_EQ(ReadAll(root, u"REPLACE"), Bytes(50, 4));
  EXPECT_EQ(ReadAll(root, u"NEW"), Bytes(6000, 5));
  auto grown = Bytes(100, 6);
  const auto more = Bytes(5000, 7);
  grown.insert(grown.end(), more.begin(), more.end());
  EXPECT_EQ(ReadAll(root, u"GROW"), grown);
}

TEST(CompoundFile, ClassIdsStateBitsAndTimesAreKept) {
  auto store = NewStore();
  CLSID id;
  // Sixteen different values, so that bytes swapped or shifted on the way would show.
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<uint8_t>(i + 1);
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage(u"SUB", kCreate, &sub), S_OK);
    ASSERT_EQ(sub->SetClass(id), S_OK);
    ASSERT_EQ(sub->SetStateBits(0xF0F0, 0xFFFF), S_OK);
    ASSERT_EQ(root->SetClass(id), S_OK);
    // A new storage gets the current time in both fields, so 111 and 222 can only come from this
    // call. The zero leaves the access time alone; a directory entry has no field for it.
    ASSERT_EQ(root->SetElementTimes(u"SUB", 111, 0, 222), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  STATSTG st;
  ASSERT_EQ(root->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.clsid, id);
  StoragePtr sub;
  ASSERT_EQ(root->OpenStorage(u"SUB", kOpenR, &sub), S_OK);
  ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.clsid, id);
  EXPECT_EQ(st.stateBits, 0xF0F0u);
  EXPECT_EQ(st.created, 111u);
  EXPECT_EQ(st.modified, 222u);
}

// Stream values written and read one by one, as the document layer does, reach the store by
// the block: far fewer calls than values.
TEST(CompoundFile, SmallValuesReachTheStoreByTheBlock) {
  // Each stream holds 25 values of 4 bytes, 100 bytes in all, so the loops make 50000 writes and
  // later as many reads.
  constexpr uint32_t kNodes = 2000, kValues = 25;
  auto store = std::make_shared<testing::TCountingStore>();
  {
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
    for (uint32_t n = 0; n < kNodes; ++n) {
      StoragePtr node;
      StreamPtr data;
      ASSERT_EQ(root->CreateStorage(Numbered("NODE", n), kCreate, &node), S_OK);
      ASSERT_EQ(node->CreateStream(u"DATA", kCreate, &data), S_OK);
      for (uint32_t v = 0; v < kValues; ++v) ASSERT_EQ(data->Write(&v, 4, nullptr), S_OK);
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The limit follows the file's size. 4001 entries take 1001 sectors and the 2000 streams, at two
  // mini sectors each, 500; with the tables that is some 1550 sectors, so a limit near 190 calls.
  // Counted after the root is gone, the writes include those of its release.
  const int64_t fileSectors = static_cast<int64_t>(store->Bytes().size() / 512);
  EXPECT_LT(store->writes, fileSectors / 8) << fileSectors << " sectors";

  // Set to zero before the open, so that reading the directory and FAT counts against the limit
  // too.
  store->reads = 0;
  StoragePtr root;
  ASSERT_EQ(StgOpenStorageOnStore(store, kOpenR, &root), S_OK);
  for (uint32_t n = 0; n < kNodes; ++n) {
    StoragePtr node;
    StreamPtr data;
    ASSERT_EQ(root->OpenStorage(Numbered("NODE", n), kOpenR, &node), S_OK);
    ASSERT_EQ(node->OpenStream(u"DATA", kOpenR, &data), S_OK);
    for (uint32_t v = 0; v < kValues; ++v) {
      uint32_t value = 0, read = 0;
      ASSERT_EQ(data->Read(&value, 4, &read), S_OK);
      ASSERT_EQ(value, v);
    }
  }
  EXPECT_LT(store->reads, fileSectors / 8) << fileSectors << " sectors";
}

}  // namespace
}  // namespace nv::cfb
