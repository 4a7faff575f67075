/*
 * Checks the store against a settings file in memory. The tests open several stores over one
 * shared state, which stands for the file on disk, and compare what each store reads with the
 * bytes that were committed. The state can also be set to refuse a replacement, and it records
 * damaged bytes and the number of writes.
 */
#include "settings/store/TRegistryStore.h"

#include <gtest/gtest.h>

#include "settings/store/testing/TMemorySettingsFile.h"

namespace nv {
namespace {

using testing::TMemoryFileState;
using testing::TMemorySettingsFile;

constexpr const char* kMain = "SOFTWARE\\Tarrowby\\Norvane";

class RegistryStore : public ::testing::Test {
 protected:
  // Each call builds a new store that reads the shared bytes afresh, so a second store sees only
  // what was committed, as another instance would.
  std::unique_ptr<TRegistryStore> Open() {
    return std::make_unique<TRegistryStore>(std::make_unique<TMemorySettingsFile>(fState));
  }
  std::shared_ptr<TMemoryFileState> fState = std::make_shared<TMemoryFileState>();
};

TEST_F(RegistryStore, NoFileIsAFirstRun) {
  auto store = Open();
  EXPECT_TRUE(store->Warning().empty());
  EXPECT_FALSE(store->ReadInteger(kMain, "Time Out Interval"));
  EXPECT_EQ(store->ReadString(kMain, "Default Folder"), "");
}

TEST_F(RegistryStore, ReadingRulesOfTheTwoTypes) {
  fState->Bytes =
      "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"
      "\"Date Format\"=dword:3\n\"Memo Font Size\"=\"12\"\n"
      "\"Memo Font\"=\"Courier\"\n\"Top\"=dword:-20\n\"Blob\"=hex:01,02\n";
  auto store = Open();
  EXPECT_EQ(store->ReadInteger(kMain, "Top"), -20);
  EXPECT_EQ(store->ReadString(kMain, "Memo Font"), "Courier");
  EXPECT_FALSE(store->ReadString(kMain, "Date Format")) << "an integer is not a text";
  EXPECT_FALSE(store->ReadInteger(kMain, "Memo Font Size")) << "a text is not an integer";
  EXPECT_FALSE(store->ReadInteger(kMain, "Blob"));
  // An absent text would read as empty, so getting none shows that the value was found with a type
  // that is neither integer nor text.
  EXPECT_FALSE(store->ReadString(kMain, "Blob"));
  EXPECT_EQ(store->ReadString(kMain, "Time Format"), "") << "an absent text reads empty";
}

TEST_F(RegistryStore, ChangesReachTheFileOnlyOnCommit) {
  auto store = Open();
  store->WriteInteger(kMain, "Top", 33);
  EXPECT_EQ(store->ReadInteger(kMain, "Top"), 33);
  // The first store already reads 33, yet there is still no file.
  EXPECT_FALSE(fState->Bytes);
  std::string error;
  ASSERT_TRUE(store->Commit(&error)) << error;
  EXPECT_EQ(Open()->ReadInteger(kMain, "Top"), 33);
  // The first Commit emptied the queue, so this one returns true without calling Replace and the
  // count stays at 1.
  ASSERT_TRUE(store->Commit(&error));
  EXPECT_EQ(fState->Replaces, 1) << "nothing pending, nothing written";
}

// Both stores open on no file. The second commits Courier and Item_0; the first then reads that
// file again and replays only its own two changes, so Times replaces Courier while Item_0
// survives.
TEST_F(RegistryStore, CommitKeepsWhatAnotherInstanceWroteMeanwhile) {
  auto first = Open();
  auto second = Open();
  second->WriteString(kMain, "Memo Font", "Courier");
  second->WriteString("SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files", "Item_0", "/a.nvd");
  std::string error;
  ASSERT_TRUE(second->Commit(&error));
  first->WriteString(kMain, "Memo Font", "Times");
  first->WriteInteger(kMain, "Top", 5);
  ASSERT_TRUE(first->Commit(&error));
  auto third = Open();
  EXPECT_EQ(third->ReadString(kMain, "Memo Font"), "Times") << "the last to close wins";
  EXPECT_EQ(third->ReadString("SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files", "Item_0"), "/a.nvd");
  EXPECT_EQ(third->ReadInteger(kMain, "Top"), 5);
}

// The replay runs on the file's content, which still has /old.nvd: the delete removes it, then the
// write puts /new.nvd in the recreated key. Deleting R\Other, which the file lacks, does not make
// Commit fail.
TEST_F(RegistryStore, DeletedKeyStaysDeletedOverTheFile) {
  fState->Bytes = "[HKEY_CURRENT_USER\\R\\Files]\n\"Item_0\"=\"/old.nvd\"\n";
  auto store = Open();
  store->DeleteKey("R\\Files");
  store->WriteString("R\\Files", "Item_0", "/new.nvd");
  store->DeleteKey("R\\Other");
  std::string error;
  ASSERT_TRUE(store->Commit(&error));
  EXPECT_EQ(Open()->ReadString("R\\Files", "Item_0"), "/new.nvd");
}

TEST_F(RegistryStore, FailedCommitLeavesTheFileAndKeepsTheChangesPending) {
  fState->Bytes = "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:1\n";
  auto store = Open();
  store->WriteInteger("K", "v", 2);
  fState->FailReplace = true;
  std::string error;
  EXPECT_FALSE(store->Commit(&error));
  EXPECT_EQ(error, "no space left on the device");
  EXPECT_EQ(Open()->ReadInteger("K", "v"), 1);
  fState->FailReplace = false;
  // The write is not repeated: the value 2 comes from the change that stayed queued after the
  // failure.
  ASSERT_TRUE(store->Commit(&error));
  EXPECT_EQ(Open()->ReadInteger("K", "v"), 2);
}

TEST_F(RegistryStore, DamagedFileReadsWhatItCanWarnsOnceAndIsKeptAsideBeforeRewriting) {
  // Two of the five lines are unreadable, the one with dword:x and the garbage one, hence the "2
  // lines" expected in the warning. The values on either side of them still load.
  const std::string damaged =
      "[HKEY_CURRENT_USER\\K]\n\"a\"=dword:1\n\"b\"=dword:x\n\x01\xFF\xFE garbage\n\"c\"=\"ok\"\n";
  fState->Bytes = damaged;
  ::testing::internal::CaptureStderr();
  auto store = Open();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "norvane: " + store->Warning() + "\n");
  EXPECT_NE(store->Warning().find("2 lines"), std::string::npos) << store->Warning();
  EXPECT_EQ(store->ReadInteger("K", "a"), 1);
  EXPECT_EQ(store->ReadString("K", "c"), "ok");
  store->WriteInteger("K", "d", 4);
  std::string error;
  ASSERT_TRUE(store->Commit(&error));
  // The bytes kept aside are the whole original, not only the skipped lines.
  EXPECT_EQ(fState->Damaged, damaged);
  auto again = Open();
  // The rewritten file is serialized from the parsed hive, so the bad lines are gone and a new
  // store has nothing to warn about.
  EXPECT_TRUE(again->Warning().empty());
  EXPECT_EQ(again->ReadInteger("K", "a"), 1);
}

TEST_F(RegistryStore, RefusesAKeyPathThatCannotBeStored) {
  auto store = Open();
  EXPECT_FALSE(store->WriteInteger("", "v", 1));
  // The path holds two backslashes in a row, which leaves an empty part between A and B.
  EXPECT_FALSE(store->CreateKey("A\\\\B"));
  std::string error;
  ASSERT_TRUE(store->Commit(&error));
  EXPECT_FALSE(fState->Bytes) << "nothing was pending";
}

}  // namespace
}  // namespace nv
