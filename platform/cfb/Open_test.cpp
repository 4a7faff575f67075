// Opening: what other writers leave is read, damage of every kind is refused, only the tables
// are read, version 4 files are read and modified, other files are refused.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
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
using testing::TCountingStore;
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

// ---- what real writers leave ----

std::vector<uint8_t> SampleFile() {
  // No Commit is called here: the inner block has to end, releasing the storages, before the bytes
  // are taken, because the file is written when the last of them goes.
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr sub;
    EXPECT_EQ(root->CreateStorage(u"SUB", kCreate, &sub), S_OK);
    EXPECT_EQ(WriteStream(sub, u"MINI", Bytes(100, 1)), S_OK);
    // At 6000 bytes BIG lies above the 4096-byte cutoff and takes 12 sectors of its own; the other
    // three streams are small and share the mini stream. The damage cases below rely on both kinds
    // being there.
    EXPECT_EQ(WriteStream(root, u"BIG", Bytes(6000, 2)), S_OK);
    EXPECT_EQ(WriteStream(root, u"A", Bytes(10, 3)), S_OK);
    EXPECT_EQ(WriteStream(root, u"B", Bytes(10, 4)), S_OK);
  }
  return store->Bytes();
}

// Takes the bytes by value, so whatever an open for writing does to its copy never reaches the
// caller's. An ASSERT here ends only this helper, not the test that called it.
void ExpectSampleReads(std::vector<uint8_t> bytes, uint32_t mode = STGM_READ) {
  HRESULT hr;
  StoragePtr root = OpenRoot(std::move(bytes), mode, &hr);
  ASSERT_EQ(hr, S_OK);
  StoragePtr sub;
  ASSERT_EQ(root->OpenStorage(u"SUB", kOpenR, &sub), S_OK);
  EXPECT_EQ(ReadAll(sub, u"MINI"), Bytes(100, 1));
  EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(6000, 2));
  EXPECT_EQ(ReadAll(root, u"A"), Bytes(10, 3));
  EXPECT_EQ(CheckEveryChain(*root), S_OK);
}

// Each case patches a fresh sample and must read back in full in both modes. Opening for writing
// is the harder half, since Normalise also frees what no chain holds and ends the chains at their
// sizes, and must lose no data by it.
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
         // Cutting the end is harmless only if the mini FAT really is the last sector. Should the
         // writer's layout change, this stops the patch instead of letting it cut some other
         // sector.
         ASSERT_EQ(raw.Sector(Get32(b.data() + header::kMiniFatStart)), b.size() - 512);
         b.resize(b.size() - 512 + 64);
       }},
      {"garbage in the high half of a version 3 size",
       [](std::vector<uint8_t>& b) {
         // A version 3 size counts only in its low 32 bits, so BIG must still be 6000 bytes long
         // and A 10, whatever stands in the upper four bytes.
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"BIG"), dirent::kSize + 4), 0xDEADBEEF);
         Put32(raw.At(raw.Find(u"A"), dirent::kSize + 4), 0x12345678);
       }},
      {"junk start sector and size on a storage",
       [](std::vector<uint8_t>& b) {
         // Start and size describe data only for streams and the root. A reader that followed them
         // for a storage would look for a sector far beyond the file.
         TRawFile raw{b};
         Put32(raw.At(raw.Find(u"SUB"), dirent::kStart), 0xFFFFFF00);
         Put64(raw.At(raw.Find(u"SUB"), dirent::kSize), 0x7777777777);
       }},
      {"adjacent red nodes",
       [](std::vector<uint8_t>& b) {
         // Entry 0 is the root and stays as it is. With every other node red the colour rule of
         // the tree is broken, but the order of the names is not, so lookups must still work.
         TRawFile raw{b};
         for (uint32_t i = 1; i < raw.EntryCount(); ++i) *raw.At(i, dirent::kColor) = kRed;
       }},
      {"FAT sector not marked as such",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // The FAT entry now says that the sector is free, while the header still names it as a
         // FAT sector. A file open for writing must go by the header, or it could give its own FAT
         // away to a stream.
         const uint32_t fatSector = Get32(b.data() + header::kDifat);
         raw.SetFat(fatSector, kFreeSect);
       }},
      {"zero-padded FAT",
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // One sector is taken off for the header, so `sectors` is the first id past the end of
         // the file. The entries from there to 127 fill up the single FAT sector; zero there would
         // read as a link to sector 0 rather than as free.
         const uint32_t sectors = static_cast<uint32_t>(b.size() / 512 - 1);
         for (uint32_t id = sectors; id < 128; ++id) raw.SetFat(id, 0);
       }},
      {"zero-padded DIFAT in the header",
       [](std::vector<uint8_t>& b) {
         // Entry 0 names the one FAT sector in use and is kept. A zero in the others must not be
         // taken for sector 0 serving as a further FAT sector.
         for (uint32_t i = 1; i < kHeaderDifatEntries; ++i)
           Put32(b.data() + header::kDifat + 4 * i, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = SampleFile();
    c.patch(bytes);
    ExpectSampleReads(bytes);
    // Opens the same patched bytes again, not what the first open left, since both calls work on
    // copies.
    ExpectSampleReads(bytes, kOpenRW);
  }
}

// Oddities that are tolerated on reading must not survive a commit: after one small change the
// directory has to come out with clean sizes and a proper tree.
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
  // TRawFile works on the vector it is given, so the written bytes are kept in a variable that
  // outlives it.
  auto written = store->Bytes();
  TRawFile raw{written};
  EXPECT_EQ(Get32(raw.At(raw.Find(u"BIG"), dirent::kSize + 4)), 0u);
  // Five children hang under the root: SUB, BIG, A and B from the sample, and the added C.
  CheckTree(raw, Get32(raw.At(0, dirent::kChild)), 5);
  ExpectSampleReads(written);
}

// ---- damaged and hostile files ----

TEST(CompoundFile, DamagedFilesGiveTheResultOfTheirDamageAndNothingElse) {
  // Each case is run in both modes and must give exactly the expected result, not just some
  // failure. Unless `foundReadingBig` is set, the open itself has to refuse the file.
  struct Case {
    const char* what;
    HRESULT expected;
    std::function<void(std::vector<uint8_t>&)> patch;
    // Damage to BIG's chain: a file open for reading opens, and reading BIG finds it.
    bool foundReadingBig = false;
  };
  const Case cases[] = {
      {"chain that loops", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t start = Get32(raw.At(raw.Find(u"BIG"), dirent::kStart));
         // The second sector of BIG links back to the first, so the walk comes upon a sector it
         // already owns long before the 12 sectors that the size asks for.
         raw.SetFat(raw.Fat(start), start);
       },
       true},
      {"sector id out of range", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const uint32_t start = Get32(raw.At(raw.Find(u"BIG"), dirent::kStart));
         // This is an ordinary sector number far beyond the file, not one of the reserved marks at
         // the top of the range, so only a range check finds it.
         raw.SetFat(start, 0x00FFFFFF);
       },
       true},
      {"two streams share sectors", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // The directory's chain is walked, and its sectors owned, before any stream's, so BIG is
         // caught at its very first sector.
         Put32(raw.At(raw.Find(u"BIG"), dirent::kStart), Get32(b.data() + header::kDirStart));
       },
       true},
      {"mini chain that loops", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int a = raw.Find(u"A");
         const int bb = raw.Find(u"B");
         // Both 10-byte streams now claim the same mini sector. Chains in the mini stream are
         // walked at open in either mode, so a file open for reading is refused too, unlike in the
         // cases on BIG's chain.
         Put32(raw.At(bb, dirent::kStart), Get32(raw.At(a, dirent::kStart)));
       }},
      {"directory cycle", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int sub = raw.Find(u"SUB");
         // SUB becomes its own child, so a walk of the tree without a check for visited entries
         // would never end.
         Put32(raw.At(sub, dirent::kChild), static_cast<uint32_t>(sub));
       }},
      {"child pointing at the root", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // Entry 0 is the root, which would then lie below its own descendant.
         Put32(raw.At(raw.Find(u"SUB"), dirent::kChild), 0);
       }},
      {"shared subtree", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         const int sub = raw.Find(u"SUB");
         const int big = raw.Find(u"BIG");
         // BIG becomes a storage whose children are SUB's.
         *raw.At(big, dirent::kType) = kTypeStorage;
         // MINI is now reached from two storages. There is no cycle, so a check that looks only
         // for loops would let this pass.
         Put32(raw.At(big, dirent::kChild), Get32(raw.At(sub, dirent::kChild)));
       }},
      {"sibling id out of range", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // The id is far past the last entry of the directory, and must be refused before it is
         // used as an index.
         Put32(raw.At(raw.Find(u"A"), dirent::kLeft), 100000);
       }},
      {"stream size beyond the file", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // This size needs 4194304 sectors. A file open for reading does not walk BIG's chain at
         // open, but CheckChains adds up the sectors of such streams and CheckRoomFor refuses the
         // sum, so `foundReadingBig` stays false here.
         Put32(raw.At(raw.Find(u"BIG"), dirent::kSize), 0x7FFFFFFF);
       }},
      {"mini stream size beyond the file", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // The root's size is that of the mini stream. Its chain is walked at open in both modes,
         // and 0x10000000 bytes would need 524288 sectors.
         Put32(raw.At(0, dirent::kSize), 0x10000000);
       }},
      {"truncated to half", NV_E_TRUNCATED,
       [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
      {"truncated to the header", NV_E_TRUNCATED, [](std::vector<uint8_t>& b) { b.resize(512); }},
      {"truncated inside the header", NV_E_TRUNCATED,
       [](std::vector<uint8_t>& b) { b.resize(300); }},
      {"absurd FAT count", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) { Put32(b.data() + header::kNumFatSectors, 0x40000000); }},
      {"DIFAT chain that loops", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         // 200 is more than the header's own list of FAT sectors can hold, so the rest would have
         // to come from the DIFAT chain, which is made to start at sector 0.
         Put32(b.data() + header::kNumFatSectors, 200);
         Put32(b.data() + header::kDifatStart, 0);
       }},
      {"directory start out of range", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) { Put32(b.data() + header::kDirStart, 5000); }},
      {"bad sector shift", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kSectorShift, 30); }},
      {"bad byte order", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kByteOrder, 0xFEFF); }},
      {"root entry of the wrong type", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         *raw.At(0, dirent::kType) = kTypeStorage;
       }},
      {"newer major version", STG_E_OLDDLL,
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kMajorVersion, 5); }},
      {"older major version", STG_E_OLDFORMAT,
       [](std::vector<uint8_t>& b) { Put16(b.data() + header::kMajorVersion, 2); }},
      {"entry of unknown type in the tree", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         *raw.At(raw.Find(u"A"), dirent::kType) = 7;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t mode : {uint32_t{STGM_READ}, kOpenRW}) {
      // The sample is built anew for each mode, so that neither run sees what the other did.
      auto bytes = SampleFile();
      c.patch(bytes);
      HRESULT hr;
      StoragePtr root = OpenRoot(bytes, mode, &hr);
      // Reading BIG's chain is put off until it is needed, so here the open succeeds and only BIG
      // may be affected.
      if (c.foundReadingBig && mode == STGM_READ) {
        ASSERT_TRUE(root) << std::hex << hr;
        EXPECT_EQ(ReadAll(root, u"A"), Bytes(10, 3));
        // This has to come before the first read of BIG: CheckEveryChain skips a stream whose walk
        // has already failed, and would then return S_OK.
        EXPECT_EQ(CheckEveryChain(*root), c.expected);
        ReadAll(root, u"BIG", &hr);
        EXPECT_EQ(hr, c.expected) << std::hex << hr;
        // A failed walk does not mark the chain as loaded, so the next read tries it again and
        // must not return partial data as if it were whole.
        ReadAll(root, u"BIG", &hr);  // and again when read again
        EXPECT_EQ(hr, c.expected) << std::hex << hr;
        continue;
      }
      EXPECT_EQ(hr, c.expected) << std::hex << hr;
      EXPECT_FALSE(root);
    }
    // The message names the file and says what is wrong with it, with no placeholder left.
    const std::string message = SysErrorMessage(c.expected, "notes.nvd");
    // With the position 0 given, rfind looks only at the start of the message, which makes this a
    // test for the prefix.
    EXPECT_EQ(message.rfind("notes.nvd ", 0), 0u) << message;
    EXPECT_EQ(message.find('%'), std::string::npos) << message;
    if (c.expected == STG_E_DOCFILECORRUPT || c.expected == NV_E_TRUNCATED) {
      EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
      // Damage must not be worded like the refusals of an older or newer major version, which have
      // results of their own.
      EXPECT_EQ(message.find("version"), std::string::npos) << message;
    }
  }
}

// Chains in long runs of adjacent sectors, as our writer leaves them, are taken many sectors at
// a time: a chain that runs over sectors another chain took is found wherever in such a run they
// lie. A file open for writing walks its streams at open in name order: A before B; one open
// for reading walks each as it is read, here A first.
TEST(CompoundFile, ChainsRunningOverAnothersSectorsAreFoundAnywhereInALongRun) {
  // Ten sectors make 5120 bytes, above the cutoff, so A has regular sectors and not mini sectors.
  constexpr uint32_t kSectors = 60, kShared = 10;
  auto sound = NewStore();
  {
    StoragePtr root = CreateRoot(sound);
    // B is written before A so that A's sectors follow directly on B's; the order of the names, A
    // before B, is the reverse.
    ASSERT_EQ(WriteStream(root, u"B", Bytes(kSectors * 512, 1)), S_OK);
    ASSERT_EQ(WriteStream(root, u"A", Bytes(kShared * 512, 2)), S_OK);
    ASSERT_EQ(WriteStream(root, u"FREED", Bytes(kSectors * 512, 3)), S_OK);
    ASSERT_EQ(WriteStream(root, u"LAST", Bytes(kSectors * 512, 4)), S_OK);
    // Destroying FREED leaves 60 free sectors behind A. LAST lies after them and keeps them inside
    // the file, so that B's longer reach is refused for sharing A's sectors and not for leaving
    // the file.
    ASSERT_EQ(root->DestroyElement(u"FREED"), S_OK);
  }
  {
    // Shows that the file is sound before it is patched, so that the failures below come from the
    // patch alone.
    StoragePtr root = OpenRoot(sound->Bytes(), STGM_READ);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadAll(root, u"B"), Bytes(kSectors * 512, 1));
    EXPECT_EQ(ReadAll(root, u"A"), Bytes(kShared * 512, 2));
  }
  // B starts `tail` of its sectors before A and runs on over A's sectors into the free ones
  // after, its size unchanged.
  for (uint32_t tail : {1u, 2u, 15u, 16u, 17u, 31u, 33u, 49u}) {
    SCOPED_TRACE(tail);
    auto bytes = sound->Bytes();
    TRawFile raw{bytes};
    const int b = raw.Find(u"B");
    const uint32_t bStart = Get32(raw.At(b, dirent::kStart));
    const uint32_t aStart = Get32(raw.At(raw.Find(u"A"), dirent::kStart));
    ASSERT_EQ(aStart, bStart + kSectors);  // B, A and the freed sectors lie in one run
    // B keeps its 60 sectors but starts later. With a tail of 16 it takes 16 of its old sectors,
    // the 10 of A and 34 freed ones; with 49, the largest tail used, just one freed sector remains
    // after A.
    const uint32_t first = aStart - tail, end = first + kSectors;
    // This also relinks A's last sector, which now leads on into the freed ones. A still reads
    // correctly because a chain is followed only as far as the stream's size, here 10 sectors.
    for (uint32_t id = first; id + 1 < end; ++id) raw.SetFat(id, id + 1);
    raw.SetFat(end - 1, kEndOfChain);
    Put32(raw.At(b, dirent::kStart), first);
    HRESULT hr;
    // In this mode A's chain is walked at open and owns its sectors, so B's walk runs into them
    // and the open fails.
    EXPECT_FALSE(OpenRoot(bytes, kOpenRW, &hr));
    EXPECT_EQ(hr, STG_E_DOCFILECORRUPT) << std::hex << hr;
    StoragePtr root = OpenRoot(bytes, STGM_READ, &hr);
    ASSERT_TRUE(root) << std::hex << hr;
    // Reading A first makes it the owner of the shared sectors. Were B read first, B would own
    // them and the fault would show up on A instead.
    EXPECT_EQ(ReadAll(root, u"A", &hr), Bytes(kShared * 512, 2));
    ReadAll(root, u"B", &hr);
    EXPECT_EQ(hr, STG_E_DOCFILECORRUPT) << std::hex << hr;
  }
}

TEST(CompoundFile, OpeningReadsOnlyTheTablesAndTheDirectory) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    // BIG takes 4096 sectors, which fill about 32 FAT sectors. The 200 streams after it stay below
    // the cutoff, so they make the directory and the mini FAT large without adding long chains.
    ASSERT_EQ(WriteStream(root, u"BIG", Bytes(2 * 1024 * 1024, 1)), S_OK);
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(WriteStream(root, Numbered("S", static_cast<size_t>(i)), Bytes(3000, 2)), S_OK);
  }
  auto bytes = store->Bytes();
  TRawFile raw{bytes};
  const uint32_t fatSectors = Get32(bytes.data() + header::kNumFatSectors);
  // One sector is the header; a directory sector holds four entries of 128 bytes, hence the
  // division by 4.
  const uint64_t tables =
      1 + fatSectors + raw.EntryCount() / 4 + Get32(bytes.data() + header::kNumMiniFatSectors);
  // FAT sectors that describe only sectors of BIG, 128 sectors each.
  const uint32_t bigStart = Get32(raw.At(raw.Find(u"BIG"), dirent::kStart));
  const uint32_t bigEnd = bigStart + 2 * 1024 * 1024 / 512;
  // The start is rounded up and the end down, so FAT sectors shared with other chains do not
  // count. If BIG starts at sector 1 it ends before 4097, which gives 32 - 1 = 31. The sum takes
  // BIG's sectors to be adjacent.
  const uint32_t onlyBig = bigEnd / 128 - (bigStart + 127) / 128;
  // Without a good number of such FAT sectors the bound for reading below would prove next to
  // nothing.
  ASSERT_GE(onlyBig, 30u);
  for (uint32_t mode : {uint32_t{STGM_READ}, kOpenRW}) {
    SCOPED_TRACE(mode);
    // A new store for each mode starts the count of bytes from zero.
    auto counting = std::make_shared<TCountingStore>(bytes);
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(counting, mode, &root), S_OK);
    // The header, the FAT, the directory and the mini FAT, and nothing else. A file open for
    // reading reads the FAT only as far as the chains walked at open need it: not BIG's.
    if (mode == kOpenRW) {
      // Every chain is walked at open in this mode, so the whole FAT is needed and the count can
      // be exact. For reading only an upper bound is given.
      EXPECT_EQ(counting->bytesRead, tables * 512);
    } else {
      EXPECT_LE(counting->bytesRead, (tables - onlyBig) * 512);
    }
    // BIG's FAT is read when BIG is.
    EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(2 * 1024 * 1024, 1));
  }
}

// Version 4 differs in its sectors of 4096 bytes. The file has to keep that form when it is
// changed, not be turned into version 3.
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
    // One stream goes to regular sectors, three of them for 9000 bytes, and the next is rewritten
    // in the mini stream, so both ways of allocating are used with large sectors.
    ASSERT_EQ(WriteStream(root, u"ADDED", Bytes(9000, 3)), S_OK);
    ASSERT_EQ(WriteStream(root, u"SMALL", Bytes(70, 4)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The header takes a whole sector as well, so the length of the file is a multiple of 4096.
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
  // Empty input counts as not being a compound file, whereas a real file cut off inside its header
  // gives NV_E_TRUNCATED.
  EXPECT_FALSE(OpenRoot({}, STGM_READ, &hr));
  EXPECT_EQ(hr, STG_E_INVALIDHEADER);
  // 2000 bytes are more than a 512-byte header needs, so it is the content that is refused here
  // and not the length.
  std::vector<uint8_t> text(2000, 'x');
  EXPECT_FALSE(OpenRoot(text, STGM_READ, &hr));
  EXPECT_EQ(hr, STG_E_INVALIDHEADER);
  EXPECT_EQ(SysErrorMessage(hr, "notes.txt"), "notes.txt is not a compound file.");
}

}  // namespace
}  // namespace nv::cfb
