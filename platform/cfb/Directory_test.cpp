// The directory: name order and rules, the trees written, nesting without recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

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
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

// ---- names and the directory tree ----

TEST(NameOrder, ShorterFirstThenSimpleUpperCase) {
  // Each pair pins one rule. A shorter name sorts first whatever its letters, so "B" comes before
  // "AA". Names of equal length compare by upper-cased units: "Z" follows "a" because "a" counts
  // as "A". Sharp s is neither expanded to "SS" nor mapped to U+1E9E, so it stays one unit: after
  // "S", before the longer "SS" and before U+1E9E.
  struct Case {
    std::u16string a, b;
    int order;
  } cases[] = {
      {u"B", u"AA", -1},          {u"data", u"DATA", 0},     {u"abc", u"ABD", -1},
      {u"\u00e9", u"\u00c9", 0},  {u"\u00df", u"S", 1},      {u"\u00df", u"SS", -1},
      {u"\u00df", u"\u1e9e", -1}, {u"\u03c3", u"\u03a3", 0}, {u"Z", u"a", 1},
  };
  for (const auto& c : cases) {
    // CompareNames is held only to the sign of its result, so the value is reduced to -1, 0 or 1
    // before the comparison.
    const int r = CompareNames(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.order) << Utf16ToUtf8(c.a) << " vs " << Utf16ToUtf8(c.b);
  }
}

TEST(CompoundFile, NamesFollowTheFormatRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  // An empty name, one name for each of the four forbidden characters, and one of 32 characters.
  // The name accepted below has 31, the longest allowed.
  for (const std::u16string bad :
       {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"0123456789012345678901234567890X"}) {
    EXPECT_EQ(root->CreateStream(bad, kCreate, &s), STG_E_INVALIDNAME);
  }
  ASSERT_EQ(root->CreateStream(u"0123456789012345678901234567890", kCreate, &s), S_OK);
  s.reset();
  ASSERT_EQ(WriteStream(root, u"Data", Bytes(5, 1)), S_OK);
  EXPECT_EQ(ReadAll(root, u"DATA"), Bytes(5, 1));  // lookups ignore case
  // The mode lacks STGM_CREATE, so the existing "Data" is refused rather than replaced, although
  // the case differs.
  EXPECT_EQ(root->CreateStream(u"DATA", STGM_SHARE_EXCLUSIVE | STGM_WRITE, &s),
            STG_E_FILEALREADYEXISTS);
}

TEST(CompoundFile, ChildrenAreWrittenAsBalancedRedBlackTrees) {
  // 1, 3 and 7 fill every level of a tree; 2, 4 and 8 put a single entry on a new last level,
  // where the colouring is easiest to get wrong.
  for (size_t n : {1u, 2u, 3u, 4u, 7u, 8u, 300u}) {
    auto store = NewStore();
    {
      StoragePtr root = CreateRoot(store);
      // 7919 shares no factor with 1000, so the numbers do not repeat within 300 steps, yet they
      // arrive out of order: 0, 919, 838, 757.
      for (size_t i = 0; i < n; ++i) {
        // Mixed lengths and cases so that the order rule matters.
        std::u16string name = Numbered(i % 2 ? "node" : "NODE", i * 7919 % 1000);
        ASSERT_EQ(WriteStream(root, name, {}), S_OK) << i;
      }
    }
    auto bytes = store->Bytes();
    TRawFile raw{bytes};
    // The root entry stands outside the tree of its children, which starts at its child link; its
    // own colour must still be black.
    EXPECT_EQ(bytes[raw.Entry(0) + dirent::kColor], kBlack);
    CheckTree(raw, Get32(raw.At(0, dirent::kChild)), n);
  }
}

// Lookups in order, out of order and after the children changed under them: each finds the
// element of its name or none, with its own bytes.
TEST(CompoundFile, LookupsFindEachChildAfterChanges) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  constexpr size_t kCount = 40;
  for (size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(WriteStream(root, Numbered("S", i), Bytes(8, static_cast<uint8_t>(i))), S_OK);
  }
  // `changed`: the children whose bytes are another's (its seed) or that are gone (-1).
  auto expectAll = [&](const std::map<size_t, int>& changed, const char* when) {
    // The first 40 steps take the children in order. The next 40 multiply by 7, which shares no
    // factor with 40, so each child comes up once more, as 0, 7, 14 and so on. This tries Find
    // both where its remembered position helps and where it does not.
    for (size_t k = 0; k < 2 * kCount; ++k) {
      const size_t i = k < kCount ? k : (k * 7) % kCount;  // in order, then scattered
      const auto it = changed.find(i);
      const int seed = it == changed.end() ? static_cast<int>(i) : it->second;
      HRESULT hr = S_OK;
      const std::vector<uint8_t> bytes = ReadAll(root, Numbered("S", i), &hr);
      if (seed < 0) {
        EXPECT_EQ(hr, STG_E_FILENOTFOUND) << when << " S" << i;
      } else {
        EXPECT_EQ(bytes, Bytes(8, static_cast<uint8_t>(seed))) << when << " S" << i;
      }
    }
  };
  expectAll({}, "as written");
  ASSERT_EQ(root->DestroyElement(u"S5"), S_OK);
  ASSERT_EQ(root->DestroyElement(u"S6"), S_OK);
  // Shorter names sort first, so S7 moves from position 7 to 5 here. A position remembered from
  // the earlier lookups now belongs to another child.
  expectAll({{5, -1}, {6, -1}}, "after removals");
  // The rename carries the bytes along, so S6 now reads as seed 7 and S7 is gone, while the new S5
  // has seed 50.
  ASSERT_EQ(root->RenameElement(u"S7", u"S6"), S_OK);
  ASSERT_EQ(WriteStream(root, u"S5", Bytes(8, 50)), S_OK);
  expectAll({{5, 50}, {6, 7}, {7, -1}}, "after a rename and a new one");
}

// A directory let go leaves its memory to the next one built, new or opened and grown: each
// file holds only its own elements, named and nested as written.
TEST(CompoundFile, FilesWrittenAfterALargerOneHoldOnlyTheirOwnElements) {
  {
    StoragePtr root = CreateRoot(NewStore());
    // This makes 1001 entries with the root, far more than the files below need, so leftovers of
    // names or children would show there.
    for (size_t i = 0; i < 500; ++i) {
      StoragePtr s;
      ASSERT_EQ(root->CreateStorage(Numbered("LongStorageName", i), kCreate, &s), S_OK);
      ASSERT_EQ(WriteStream(s, u"DATA", Bytes(40, 1)), S_OK);
    }
  }
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr a;
    ASSERT_EQ(root->CreateStorage(u"A", kCreate, &a), S_OK);
    ASSERT_EQ(WriteStream(a, u"x", Bytes(3, 2)), S_OK);
    for (size_t i = 0; i < 20; ++i) {  // beyond the first room for entries
      ASSERT_EQ(WriteStream(root, Numbered("B", i), Bytes(5, static_cast<uint8_t>(i))), S_OK);
    }
  }
  {
    StoragePtr root;
    // Reopening for writing parses the directory and then adds to it, the other way in which a
    // directory can take over earlier memory.
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    StoragePtr c;
    ASSERT_EQ(root->CreateStorage(u"C", kCreate, &c), S_OK);
    ASSERT_EQ(WriteStream(c, u"y", Bytes(7, 4)), S_OK);
  }
  StoragePtr root = OpenRoot(store->Bytes(), kOpenR);
  ASSERT_TRUE(root);
  std::vector<std::u16string> expected{u"A", u"C"};
  for (size_t i = 0; i < 20; ++i) {
    expected.push_back(Numbered("B", i));
    EXPECT_EQ(ReadAll(root, expected.back()), Bytes(5, static_cast<uint8_t>(i)));
  }
  std::vector<std::u16string> names = Names(root);
  // Both lists are sorted the same plain way, so only the set of names is compared, not the
  // directory's order.
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (const auto& [storage, stream, bytes] :
       {std::tuple{u"A", u"x", Bytes(3, 2)}, std::tuple{u"C", u"y", Bytes(7, 4)}}) {
    StoragePtr s;
    ASSERT_EQ(root->OpenStorage(storage, kOpenR, &s), S_OK);
    EXPECT_EQ(Names(s), std::vector<std::u16string>{stream});
    EXPECT_EQ(ReadAll(s, stream), bytes);
  }
}

TEST(CompoundFile, DeepNestingAndSiblingChainsNeedNoRecursion) {
  auto store = NewStore();
  {
    StoragePtr root = CreateRoot(store);
    StoragePtr at = root;
    // Each storage is let go once the next one exists. The child object shares the open file, so
    // it does not need its parent's object.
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
  // The root is entry 0, so its streams have ids 1 to 3000. Entry 1 becomes the top, and each
  // entry links to the next on its right, the last to none. The colours stay as written, so
  // opening must accept a tree that is not balanced.
  Put32(raw.At(0, dirent::kChild), 1);
  for (uint32_t i = 1; i <= 3000; ++i) {
    Put32(raw.At(i, dirent::kLeft), kNoStream);
    Put32(raw.At(i, dirent::kRight), i < 3000 ? i + 1 : kNoStream);
  }
  StoragePtr root = OpenRoot(bytes, STGM_READ);
  ASSERT_TRUE(root);
  EXPECT_EQ(Names(root).size(), 3000u);
}

}  // namespace
}  // namespace nv::cfb
