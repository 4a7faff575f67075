#include "platform/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/NameOrder.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

using testing::Bytes;
using testing::NewStore;
using testing::ReadAll;
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

StoragePtr CreateRoot(const std::shared_ptr<TMemoryByteStore>& store) {
  StoragePtr root;
  EXPECT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
  return root;
}

StoragePtr OpenRoot(std::vector<uint8_t> bytes, uint32_t mode, HRESULT* hr = nullptr) {
  StoragePtr root;
  const HRESULT r =
      StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(std::move(bytes)), mode, &root);
  if (hr) *hr = r;
  return root;
}

std::vector<std::u16string> Names(const StoragePtr& storage) {
  std::vector<STATSTG> stats;
  EXPECT_EQ(storage->EnumElements(&stats), S_OK);
  std::vector<std::u16string> out;
  for (auto& s : stats) out.push_back(s.name);
  return out;
}

// Appends without operator+, which trips a false -Wrestrict in GCC 12.
std::u16string Cat(std::u16string a, const std::u16string& b, const std::u16string& c = {}) {
  a.append(b);
  a.append(c);
  return a;
}

std::u16string Numbered(const char* prefix, size_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return Utf8ToUtf16(s);
}

// Reads every storage and stream below `storage` into a flat map "path" -> bytes.
void Walk(const StoragePtr& storage, const std::u16string& path,
          std::map<std::u16string, std::vector<uint8_t>>& out) {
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
      out[Cat(Cat(path, u"/", s.name), u"/")] = {};
      Walk(child, Cat(path, u"/", s.name), out);
    }
  }
}

// ---- round trips ----

TEST(CompoundFile, StreamsOfEverySizeRoundTripInNestedStorages) {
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
      const StoragePtr& parent = i % 3 == 0 ? root : i % 3 == 1 ? a : b;
      const std::u16string path = i % 3 == 0 ? u"" : i % 3 == 1 ? u"/A" : u"/A/B";
      auto data = Bytes(sizes[i], static_cast<uint8_t>(i));
      ASSERT_EQ(WriteStream(parent, name, data), S_OK);
      expected[Cat(path, u"/", name)] = data;
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(store->Bytes().size() % 512, 0u);
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ | STGM_SHARE_DENY_WRITE);
  ASSERT_TRUE(root);
  std::map<std::u16string, std::vector<uint8_t>> actual;
  Walk(root, u"", actual);
  EXPECT_EQ(actual, expected);
}

TEST(CompoundFile, ReleaseWithoutCommitStillWritesTheDirectory) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"DATA", Bytes(10, 1)), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(ReadAll(root, u"DATA"), Bytes(10, 1));
}

TEST(CompoundFile, LargeFileUsesDifatSectorsBeyondTheHeader) {
  auto store = NewStore();
  const auto big = Bytes(9 * 1024 * 1024, 7);
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"BIG", big), S_OK);
    ASSERT_EQ(WriteStream(root, u"SMALL", Bytes(100, 2)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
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
  ASSERT_EQ(s->SetSize(4200), S_OK);  // mini -> regular, grown with zeros
  std::vector<uint8_t> expected(data.begin(), data.begin() + 100);
  expected.resize(4200, 0);
  std::vector<uint8_t> got(4200);
  uint32_t read = 0;
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Read(got.data(), 5000, &read), S_OK);
  EXPECT_EQ(read, 4200u);
  EXPECT_EQ(got, expected);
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
  ASSERT_EQ(s->Seek(10, STREAM_SEEK_SET, &pos), S_OK);
  ASSERT_EQ(s->Write(&x, 1, nullptr), S_OK);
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
    ASSERT_EQ(WriteStream(root, u"REPLACE", Bytes(50, 4)), S_OK);
    ASSERT_EQ(root->DestroyElement(u"DROP"), S_OK);
    ASSERT_EQ(WriteStream(root, u"NEW", Bytes(6000, 5)), S_OK);
    StreamPtr grow;
    ASSERT_EQ(root->OpenStream(u"GROW", kOpenRW, &grow), S_OK);
    ASSERT_EQ(grow->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    const auto more = Bytes(5000, 7);
    ASSERT_EQ(grow->Write(more.data(), 5000, nullptr), S_OK);
    grow.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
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
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<uint8_t>(i + 1);
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage(u"SUB", kCreate, &sub), S_OK);
    ASSERT_EQ(sub->SetClass(id), S_OK);
    ASSERT_EQ(sub->SetStateBits(0xF0F0, 0xFFFF), S_OK);
    ASSERT_EQ(root->SetClass(id), S_OK);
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

// ---- names and the directory tree ----

TEST(NameOrder, ShorterFirstThenSimpleUpperCase) {
  struct Case {
    std::u16string a, b;
    int order;
  } cases[] = {
      {u"B", u"AA", -1},          {u"data", u"DATA", 0},     {u"abc", u"ABD", -1},
      {u"\u00e9", u"\u00c9", 0},  {u"\u00df", u"S", 1},      {u"\u00df", u"SS", -1},
      {u"\u00df", u"\u1e9e", -1}, {u"\u03c3", u"\u03a3", 0}, {u"Z", u"a", 1},
  };
  for (const auto& c : cases) {
    const int r = CompareNames(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.order) << Utf16ToUtf8(c.a) << " vs " << Utf16ToUtf8(c.b);
  }
}

TEST(CompoundFile, NamesFollowTheFormatRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  for (const std::u16string bad :
       {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"0123456789012345678901234567890X"}) {
    EXPECT_EQ(root->CreateStream(bad, kCreate, &s), STG_E_INVALIDNAME);
  }
  ASSERT_EQ(root->CreateStream(u"0123456789012345678901234567890", kCreate, &s), S_OK);
  s.reset();
  ASSERT_EQ(WriteStream(root, u"Data", Bytes(5, 1)), S_OK);
  EXPECT_EQ(ReadAll(root, u"DATA"), Bytes(5, 1));  // lookups ignore case
  EXPECT_EQ(root->CreateStream(u"DATA", STGM_SHARE_EXCLUSIVE | STGM_WRITE, &s),
            STG_E_FILEALREADYEXISTS);
}

// Checks one storage's tree in the raw directory: in order, red-black, and balanced.
void CheckTree(TRawFile& raw, uint32_t top, size_t expectedCount) {
  std::vector<std::u16string> inOrder;
  int blackHeight = -1;
  size_t maxDepth = 0;
  std::function<void(uint32_t, int, size_t, bool)> visit = [&](uint32_t id, int blacks,
                                                               size_t depth, bool parentRed) {
    if (id == kNoStream) {
      if (blackHeight < 0) blackHeight = blacks;
      EXPECT_EQ(blacks, blackHeight) << "unequal black height";
      maxDepth = std::max(maxDepth, depth);
      return;
    }
    const bool red = *raw.At(id, dirent::kColor) == kRed;
    EXPECT_FALSE(red && parentRed) << "red node with red parent";
    visit(Get32(raw.At(id, dirent::kLeft)), blacks + (red ? 0 : 1), depth + 1, red);
    inOrder.push_back(raw.Name(id));
    visit(Get32(raw.At(id, dirent::kRight)), blacks + (red ? 0 : 1), depth + 1, red);
  };
  visit(top, 0, 0, false);
  ASSERT_EQ(inOrder.size(), expectedCount);
  for (size_t i = 1; i < inOrder.size(); ++i)
    EXPECT_LT(CompareNames(inOrder[i - 1], inOrder[i]), 0);
  EXPECT_LE(maxDepth, static_cast<size_t>(std::ceil(std::log2(expectedCount + 1))) + 1);
}

TEST(CompoundFile, ChildrenAreWrittenAsBalancedRedBlackTrees) {
  for (size_t n : {1u, 2u, 3u, 4u, 7u, 8u, 300u}) {
    auto store = NewStore();
    {
      StoragePtr root = CreateRoot(store);
      for (size_t i = 0; i < n; ++i) {
        // Mixed lengths and cases so that the order rule matters.
        std::u16string name = Numbered(i % 2 ? "node" : "NODE", i * 7919 % 1000);
        ASSERT_EQ(WriteStream(root, name, {}), S_OK) << i;
      }
    }
    auto bytes = store->Bytes();
    TRawFile raw{bytes};
    EXPECT_EQ(bytes[raw.Entry(0) + dirent::kColor], kBlack);
    CheckTree(raw, Get32(raw.At(0, dirent::kChild)), n);
  }
}

// ---- modes and sharing ----

TEST(CompoundFile, ElementOpenRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  ASSERT_EQ(WriteStream(root, u"S", Bytes(10, 1)), S_OK);
  StreamPtr first, second;
  ASSERT_EQ(root->OpenStream(u"S", kOpenRW, &first), S_OK);
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &second), STG_E_ACCESSDENIED);
  EXPECT_FALSE(second);
  EXPECT_EQ(root->CreateStream(u"S", kCreate, &second), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
  first.reset();
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &second), S_OK);
  second.reset();

  EXPECT_EQ(root->OpenStream(u"MISSING", kOpenR, &second), STG_E_FILENOTFOUND);
  StoragePtr sub;
  EXPECT_EQ(root->OpenStorage(u"S", kOpenR, &sub), STG_E_FILENOTFOUND);  // a stream, not a storage
  EXPECT_EQ(root->OpenStream(u"S", STGM_READ | STGM_SHARE_DENY_NONE, &second), STG_E_INVALIDFLAG);
  EXPECT_EQ(root->OpenStream(u"S", kOpenR | STGM_TRANSACTED, &second), STG_E_INVALIDFLAG);

  // STGM_CREATE replaces a stream with an empty one, and a storage with a stream.
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &second), S_OK);
  STATSTG st;
  ASSERT_EQ(second->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.size, 0u);
  second.reset();
  ASSERT_EQ(root->CreateStorage(u"T", kCreate, &sub), S_OK);
  ASSERT_EQ(WriteStream(sub, u"INNER", Bytes(10, 2)), S_OK);
  EXPECT_EQ(root->CreateStream(u"T", kCreate, &second), STG_E_ACCESSDENIED);  // open below
  sub.reset();
  ASSERT_EQ(root->CreateStream(u"T", kCreate, &second), S_OK);
}

TEST(CompoundFile, AccessFollowsTheModes) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"S", Bytes(10, 1)), S_OK);
    StreamPtr writeOnly;
    ASSERT_EQ(root->CreateStream(u"W", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &writeOnly),
              S_OK);
    uint8_t b[4];
    EXPECT_EQ(writeOnly->Read(b, 4, nullptr), STG_E_ACCESSDENIED);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ | STGM_SHARE_DENY_WRITE);
  ASSERT_TRUE(root);
  StreamPtr s;
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream(u"X", kCreate, &s), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->OpenStream(u"S", kOpenR, &s), S_OK);
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST(CompoundFile, SeekRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &s), S_OK);
  ASSERT_EQ(s->Write("abcdef", 6, nullptr), S_OK);
  uint64_t pos = 0;
  ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(s->Seek(-5, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(s->Seek(0, 3, &pos), STG_E_INVALIDFUNCTION);
  char buf[8];
  uint32_t read = 0;
  ASSERT_EQ(s->Seek(100, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(s->Read(buf, 8, &read), S_OK);
  EXPECT_EQ(read, 0u);
}

// ---- what real writers leave ----

std::vector<uint8_t> SampleFile() {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr sub;
    EXPECT_EQ(root->CreateStorage(u"SUB", kCreate, &sub), S_OK);
    EXPECT_EQ(WriteStream(sub, u"MINI", Bytes(100, 1)), S_OK);
    EXPECT_EQ(WriteStream(root, u"BIG", Bytes(6000, 2)), S_OK);
    EXPECT_EQ(WriteStream(root, u"A", Bytes(10, 3)), S_OK);
    EXPECT_EQ(WriteStream(root, u"B", Bytes(10, 4)), S_OK);
  }
  return store->Bytes();
}

void ExpectSampleReads(std::vector<uint8_t> bytes, uint32_t mode = STGM_READ) {
  HRESULT hr;
  StoragePtr root = OpenRoot(std::move(bytes), mode, &hr);
  ASSERT_EQ(hr, S_OK);
  StoragePtr sub;
  ASSERT_EQ(root->OpenStorage(u"SUB", kOpenR, &sub), S_OK);
  EXPECT_EQ(ReadAll(sub, u"MINI"), Bytes(100, 1));
  EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(6000, 2));
  EXPECT_EQ(ReadAll(root, u"A"), Bytes(10, 3));
}

TEST(CompoundFile, ReaderAcceptsWhatRealWritersLeave) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  const Case cases[] = {
      {"short last sector",
       [](std::vector<uint8_t>& b) {
         // The last sector is the mini FAT, of which 4 entries are used: keep 64 of its bytes.
         TRawFile raw{b};
         ASSERT_EQ(raw.Sector(Get32(b.data() + header::kMiniFatStart)), b.size() - 512);
         b.resize(b.size() - 512 + 64);
       }},
      {"garbage in the high half of a version 3 size",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"BIG"), dirent::kSize + 4), 0xDEADBEEF);
         Put32(raw.At(raw.Find(u"A"), dirent::kSize + 4), 0x12345678);
       }},
      {"junk start sector and size on a storage",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"SUB"), dirent::kStart), 0xFFFFFF00);
         Put64(raw.At(raw.Find(u"SUB"), dirent::kSize), 0x7777777777);
       }},
      {"adjacent red nodes",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         for (uint32_t i = 1; i < raw.EntryCount(); ++i) *raw.At(i, dirent::kColor) = kRed;
       }},
      {"FAT sector not marked as such",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t fatSector = Get32(b.data() + header::kDifat);
         raw.SetFat(fatSector, kFreeSect);
       }},
      {"zero-padded FAT",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t sectors = static_cast<uint32_t>(b.size() / 512 - 1);
         for (uint32_t id = sectors; id < 128; ++id) raw.SetFat(id, 0);
       }},
      {"zero-padded DIFAT in the header",
       [](std::vector<uint8_t>& b) {
         for (uint32_t i = 1; i < kHeaderDifatEntries; ++i)
           Put32(b.data() + header::kDifat + 4 * i, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = SampleFile();
    c.patch(bytes);
    ExpectSampleReads(bytes);
    ExpectSampleReads(bytes, kOpenRW);
  }
}

TEST(CompoundFile, PatchedFileOpenedForWritingIsWrittenBackSound) {
  auto bytes = SampleFile();
  {
    TRawFile raw{bytes};
    for (uint32_t i = 1; i < raw.EntryCount(); ++i) *raw.At(i, dirent::kColor) = kRed;
    Put32(raw.At(raw.Find(u"BIG"), dirent::kSize + 4), 0xDEADBEEF);
  }
  auto store = std::make_shared<TMemoryByteStore>(bytes);
  {
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    ASSERT_EQ(WriteStream(root, u"C", Bytes(20, 9)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  auto written = store->Bytes();
  TRawFile raw{written};
  EXPECT_EQ(Get32(raw.At(raw.Find(u"BIG"), dirent::kSize + 4)), 0u);
  CheckTree(raw, Get32(raw.At(0, dirent::kChild)), 5);
  ExpectSampleReads(written);
}

// ---- damaged and hostile files ----

TEST(CompoundFile, DamagedFilesGiveAFailureAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  const Case cases[] = {
      {"chain that loops",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t start = Get32(raw.At(raw.Find(u"BIG"), dirent::kStart));
         raw.SetFat(raw.Fat(start), start);
       }},
      {"sector id out of range",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t start = Get32(raw.At(raw.Find(u"BIG"), dirent::kStart));
         raw.SetFat(start, 0x00FFFFFF);
       }},
      {"two streams share sectors",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"BIG"), dirent::kStart), Get32(b.data() + header::kDirStart));
       }},
      {"mini chain that loops",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int a = raw.Find(u"A");
         const int bb = raw.Find(u"B");
         Put32(raw.At(bb, dirent::kStart), Get32(raw.At(a, dirent::kStart)));
       }},
      {"directory cycle",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int sub = raw.Find(u"SUB");
         Put32(raw.At(sub, dirent::kChild), static_cast<uint32_t>(sub));
       }},
      {"child pointing at the root",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"SUB"), dirent::kChild), 0);
       }},
      {"shared subtree",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int sub = raw.Find(u"SUB");
         const int big = raw.Find(u"BIG");
         // BIG becomes a storage whose children are SUB's.
         *raw.At(big, dirent::kType) = kTypeStorage;
         Put32(raw.At(big, dirent::kChild), Get32(raw.At(sub, dirent::kChild)));
       }},
      {"sibling id out of range",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"A"), dirent::kLeft), 100000);
       }},
      {"stream size beyond the file",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"BIG"), dirent::kSize), 0x7FFFFFFF);
       }},
      {"mini stream size beyond the file",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         Put32(raw.At(0, dirent::kSize), 0x10000000);
       }},
      {"truncated to half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
      {"truncated to the header", [](std::vector<uint8_t>& b) { b.resize(512); }},
      {"truncated inside the header", [](std::vector<uint8_t>& b) { b.resize(300); }},
      {"absurd FAT count",
       [](std::vector<uint8_t>& b) { Put32(b.data() + header::kNumFatSectors, 0x40000000); }},
      {"DIFAT chain that loops",
       [](std::vector<uint8_t>& b) {
         Put32(b.data() + header::kNumFatSectors, 200);
         Put32(b.data() + header::kDifatStart, 0);
       }},
      {"directory start out of range",
       [](std::vector<uint8_t>& b) { Put32(b.data() + header::kDirStart, 5000); }},
      {"bad sector shift",
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kSectorShift, 30); }},
      {"bad byte order",
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kByteOrder, 0xFEFF); }},
      {"root entry of the wrong type",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         *raw.At(0, dirent::kType) = kTypeStorage;
       }},
      {"entry of unknown type in the tree",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         *raw.At(raw.Find(u"A"), dirent::kType) = 7;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t mode : {uint32_t{STGM_READ}, kOpenRW}) {
      auto bytes = SampleFile();
      c.patch(bytes);
      HRESULT hr;
      StoragePtr root = OpenRoot(bytes, mode, &hr);
      EXPECT_TRUE(Failed(hr)) << std::hex << hr;
      EXPECT_FALSE(root);
    }
  }
}

TEST(CompoundFile, DeepNestingAndSiblingChainsNeedNoRecursion) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr at = root;
    for (int i = 0; i < 5000; ++i) {
      StoragePtr next;
      ASSERT_EQ(at->CreateStorage(u"N", kCreate, &next), S_OK);
      at = next;
    }
    ASSERT_EQ(WriteStream(at, u"LEAF", Bytes(3, 1)), S_OK);
  }
  {
    StoragePtr at = OpenRoot(store->Bytes(), STGM_READ);
    ASSERT_TRUE(at);
    for (int i = 0; i < 5000; ++i) {
      StoragePtr next;
      ASSERT_EQ(at->OpenStorage(u"N", kOpenR, &next), S_OK);
      at = next;
    }
    EXPECT_EQ(ReadAll(at, u"LEAF"), Bytes(3, 1));
  }
  // The chain of right siblings that some writers produce, 3000 long.
  auto wide = NewStore();
  {
    StoragePtr root = CreateRoot(wide);
    for (int i = 0; i < 3000; ++i)
      ASSERT_EQ(WriteStream(root, Numbered("S", static_cast<size_t>(i)), {}), S_OK);
  }
  auto bytes = wide->Bytes();
  TRawFile raw{bytes};
  Put32(raw.At(0, dirent::kChild), 1);
  for (uint32_t i = 1; i <= 3000; ++i) {
    Put32(raw.At(i, dirent::kLeft), kNoStream);
    Put32(raw.At(i, dirent::kRight), i < 3000 ? i + 1 : kNoStream);
  }
  StoragePtr root = OpenRoot(bytes, STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(Names(root).size(), 3000u);
}

// Counts the bytes read through it.
class TCountingStore final : public TByteStore {
 public:
  explicit TCountingStore(std::vector<uint8_t> bytes) : fInner(std::move(bytes)) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
    const HRESULT hr = fInner.ReadAt(offset, buffer, count, got);
    bytesRead += *got;
    return hr;
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    return fInner.WriteAt(offset, buffer, count);
  }
  HRESULT GetSize(uint64_t* size) override { return fInner.GetSize(size); }
  HRESULT SetSize(uint64_t size) override { return fInner.SetSize(size); }
  HRESULT Flush() override { return S_OK; }
  uint64_t bytesRead = 0;

 private:
  TMemoryByteStore fInner;
};

TEST(CompoundFile, OpeningReadsOnlyTheTablesAndTheDirectory) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"BIG", Bytes(2 * 1024 * 1024, 1)), S_OK);
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(WriteStream(root, Numbered("S", static_cast<size_t>(i)), Bytes(3000, 2)), S_OK);
  }
  for (uint32_t mode : {uint32_t{STGM_READ}, kOpenRW}) {
    auto counting = std::make_shared<TCountingStore>(store->Bytes());
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(counting, mode, &root), S_OK);
    // The header, the FAT, the directory and the mini FAT, and nothing else.
    auto bytes = store->Bytes();
    TRawFile raw{bytes};
    const uint64_t tables = 1 + Get32(bytes.data() + header::kNumFatSectors) +
                            raw.EntryCount() / 4 + Get32(bytes.data() + header::kNumMiniFatSectors);
    EXPECT_EQ(counting->bytesRead, tables * 512);
  }
}

TEST(CompoundFile, ReadsAndModifiesVersion4Files) {
  auto bytes = testing::Version4File();
  {
    StoragePtr root = OpenRoot(bytes, STGM_READ);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadAll(root, u"SMALL"), Bytes(100, 1));
    EXPECT_EQ(ReadAll(root, u"BIGGER"), Bytes(5000, 2));
  }
  auto store = std::make_shared<TMemoryByteStore>(bytes);
  {
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    ASSERT_EQ(WriteStream(root, u"ADDED", Bytes(9000, 3)), S_OK);
    ASSERT_EQ(WriteStream(root, u"SMALL", Bytes(70, 4)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(store->Bytes().size() % 4096, 0u);
  EXPECT_EQ(Get16(store->Bytes().data() + header::kMajorVersion), 4);
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(ReadAll(root, u"SMALL"), Bytes(70, 4));
  EXPECT_EQ(ReadAll(root, u"BIGGER"), Bytes(5000, 2));
  EXPECT_EQ(ReadAll(root, u"ADDED"), Bytes(9000, 3));
}

TEST(CompoundFile, NotACompoundFileAndEmptyInput) {
  HRESULT hr;
  EXPECT_FALSE(OpenRoot({}, STGM_READ, &hr));
  EXPECT_EQ(hr, STG_E_FILEALREADYEXISTS);
  std::vector<uint8_t> text(2000, 'x');
  EXPECT_FALSE(OpenRoot(text, STGM_READ, &hr));
  EXPECT_EQ(hr, STG_E_FILEALREADYEXISTS);
}

}  // namespace
}  // namespace nv::cfb
