/*
 * Checks the recent-files list, first in memory and then through a store. The stored tests open
 * several stores on one shared in-memory state, so a second store shows what the first has
 * committed.
 */
#include "settings/recent/TRecentFiles.h"

#include <gtest/gtest.h>

#include "settings/store/TRegistryStore.h"
#include "settings/store/testing/TMemorySettingsFile.h"

namespace nv {
namespace {

using Paths = std::vector<std::string>;
constexpr const char* kFiles = "SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files";

TEST(RecentFiles, AppendsMovesToTheEndAndDropsTheFirstOfEleven) {
  TRecentFiles list;
  // Fills the list to its capacity with 0 to 9. Adding 3 again moves it and keeps the size at ten;
  // the new path is then the eleventh, so 0 goes and 1 becomes the first.
  for (int i = 0; i < 10; ++i) list.Add("/d/" + std::to_string(i) + ".nvd");
  list.Add("/d/3.nvd");
  EXPECT_EQ(list.Paths().back(), "/d/3.nvd");
  EXPECT_EQ(list.Paths().size(), 10u);
  list.Add("/d/new.nvd");
  EXPECT_EQ(list.Paths().size(), 10u);
  EXPECT_EQ(list.Paths().front(), "/d/1.nvd") << "the first entry was dropped";
  EXPECT_EQ(list.Paths().back(), "/d/new.nvd");
}

TEST(RecentFiles, PathInAnotherLetterCaseIsTheListedEntryWithTheNewSpelling) {
  TRecentFiles list;
  list.Add("/home/Anne/Plan.nvd");
  list.Add("/home/anne/other.nvd");
  list.Add("/HOME/ANNE/PLAN.NVD");
  EXPECT_EQ(list.Paths(), (Paths{"/home/anne/other.nvd", "/HOME/ANNE/PLAN.NVD"}));
  // Takes in Latin-1, Greek and Cyrillic capitals and Ł, whose capital has the odd code point of
  // its pair.
  EXPECT_TRUE(SamePathIgnoringCase("/Ärger/Ωmega/Жук/Łódź", "/ärger/ωmega/жук/łódź"));
  // A lone C9 or E9 at the end is not valid UTF-8, so these paths take the Windows-1252 way.
  EXPECT_TRUE(SamePathIgnoringCase("caf\xC9", "caf\xE9")) << "Windows-1252 bytes";
  EXPECT_FALSE(SamePathIgnoringCase("/a/plan.nvd", "/a/plan.nvd~"));
  EXPECT_TRUE(list.Remove("/home/anne/plan.nvd"));
  EXPECT_FALSE(list.Remove("/home/anne/plan.nvd"));
  EXPECT_EQ(list.Paths(), Paths{"/home/anne/other.nvd"});
}

TEST(RecentFiles, CaptionsCarryAcceleratorsOneToNineThenA) {
  EXPECT_EQ(TRecentFiles::Caption(0, "/a.nvd"), "&1\t/a.nvd");
  EXPECT_EQ(TRecentFiles::Caption(8, "/a.nvd"), "&9\t/a.nvd");
  EXPECT_EQ(TRecentFiles::Caption(9, "/a.nvd"), "&A\t/a.nvd");
}

class RecentFilesStored : public ::testing::Test {
 protected:
  // Each call gives a new store with its own file object, all of them on the same fState.
  std::unique_ptr<TRegistryStore> Open() {
    return std::make_unique<TRegistryStore>(std::make_unique<testing::TMemorySettingsFile>(fState));
  }
  std::shared_ptr<testing::TMemoryFileState> fState = std::make_shared<testing::TMemoryFileState>();
};

TEST_F(RecentFilesStored, LoadKeepsTheStoredOrderClosesGapsAndReadsNothingAboveNine) {
  // Read from 9 down, Item_8 puts /A.NVD in the list and Item_5 puts /b.nvd before it; Item_0 then
  // replaces /A.NVD and goes to the front. The number in Item_7 and the empty Item_2 add nothing,
  // and Item_10 is outside the range read.
  fState->Bytes =
      "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files]\n"
      "\"Item_5\"=\"/b.nvd\"\n\"Item_0\"=\"/a.nvd\"\n\"Item_10\"=\"/never.nvd\"\n"
      "\"Item_7\"=dword:3\n\"Item_8\"=\"/A.NVD\"\n\"Item_2\"=\"\"\n";
  auto store = Open();
  TRecentFiles list;
  // Present before the load to show that Load replaces the list instead of adding to it.
  list.Add("/dropped.nvd");
  list.Load(*store, kFiles);
  EXPECT_EQ(list.Paths(), (Paths{"/a.nvd", "/b.nvd"}));
  ASSERT_TRUE(list.Save(*store, kFiles));
  std::string error;
  ASSERT_TRUE(store->Commit(&error));
  auto again = Open();
  EXPECT_EQ(again->ReadString(kFiles, "Item_0"), "/a.nvd");
  EXPECT_EQ(again->ReadString(kFiles, "Item_1"), "/b.nvd");
  EXPECT_EQ(again->ReadString(kFiles, "Item_5"), "") << "the old values went with the key";
  EXPECT_EQ(again->ReadString(kFiles, "Item_10"), "");
}

TEST_F(RecentFilesStored, MissingKeyLoadsEmptyAndAnEmptyListLeavesNoKey) {
  auto store = Open();
  store->WriteString(kFiles, "Item_0", "/old.nvd");
  TRecentFiles list;
  // Loads through a fresh store, which does not see the value written to `store` without a Commit.
  list.Load(*Open(), kFiles);
  EXPECT_TRUE(list.Empty());
  ASSERT_TRUE(list.Save(*store, kFiles));
  EXPECT_FALSE(store->KeyExists(kFiles));
}

}  // namespace
}  // namespace nv
