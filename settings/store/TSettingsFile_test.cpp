/*
 * Exercises the settings file on a real temporary folder, and the replacement beneath it on an
 * in-memory file system with injected faults. The common check is that a replacement either takes
 * full effect or leaves the old content, with an error text and no stray files. The last test
 * covers the default path, which depends on the environment.
 */
#include "settings/store/TSettingsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/MemoryFileSystem.h"
#include "platform/testing/TTempFolder.h"
#include "settings/store/PosixFile.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  std::vector<std::string> Entries(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list. Upper case sorts before lower case, which puts Norvane.conf ahead of blocker.
    std::sort(names.begin(), names.end());
    return names;
  }
  testing::TTempFolder fTemp{"nv-settings"};
  // Initialized from fTemp, so it must stay declared after it.
  const fs::path fDir{fTemp.Path()};
};

TEST_F(SettingsFile, ReplaceCreatesPrivateFoldersAndLeavesNoTemporaryFile) {
  const fs::path path = fDir / "config" / "Tarrowby" / "Norvane.conf";
  TPosixSettingsFile file(path);
  std::string error;
  ASSERT_TRUE(file.Replace("first\n", &error)) << error;
  ASSERT_TRUE(file.Replace("second\n", &error)) << error;
  EXPECT_EQ(file.Read(&error), "second\n");
  EXPECT_EQ(Entries(path.parent_path()), std::vector<std::string>{"Norvane.conf"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits: 0600 lets only the owner read and write the file, and 0700
  // below lets only the owner into its folder.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, MissingFileIsNoErrorAndAFolderInTheWayIsOne) {
  std::string error;
  EXPECT_FALSE(TPosixSettingsFile(fDir / "none.conf").Read(&error));
  EXPECT_TRUE(error.empty());
  // A folder exists at the path but cannot be read as a file, so this must set the error that a
  // missing file leaves empty.
  fs::create_directory(fDir / "dir.conf");
  EXPECT_FALSE(TPosixSettingsFile(fDir / "dir.conf").Read(&error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SettingsFile, FailedReplaceLeavesTheOldFileAndNothingBesideIt) {
  const fs::path path = fDir / "Norvane.conf";
  std::ofstream(path) << "old\n";
  fs::create_directory(fDir / "blocker");
  // The target is itself a folder, so the new file cannot take its place. The listing below then
  // shows that no temporary file was left behind.
  TPosixSettingsFile file(fDir / "blocker");
  std::string error;
  EXPECT_FALSE(file.Replace("new\n", &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(Entries(fDir), (std::vector<std::string>{"Norvane.conf", "blocker"}));
  EXPECT_EQ(TPosixSettingsFile(path).Read(&error), "old\n");
}

TEST_F(SettingsFile, FailuresOfTheFileSystemLeaveTheOldFile) {
  // nv::fs is written out because fs alone means std::filesystem in this file.
  auto memory = std::make_shared<nv::fs::TInMemoryFileSystem>();
  std::string error;
  ASSERT_TRUE(ReplaceFile("/cfg/Norvane.conf", "old\n", &error, *memory)) << error;
  int failed = 0, replacedCount = 0;
  // Moves the fault one step later on each pass. Early values stop the replacement and late ones
  // let it finish; in both cases the file must hold exactly the old or the new text.
  for (int step = 1; step <= 12; ++step) {
    nv::fs::TFsFaultPlan plan;
    plan.stopAfterSteps = step;
    nv::fs::TFaultyFileSystem faulty(memory, plan);
    const bool replaced = ReplaceFile("/cfg/Norvane.conf", "new\n", &error, faulty);
    // Reads through the memory file system directly, so the injected fault cannot affect the
    // check.
    const auto now = ReadWholeFile("/cfg/Norvane.conf", 100, &error, *memory);
    ASSERT_TRUE(now) << step;
    EXPECT_EQ(*now, replaced ? "new\n" : "old\n") << step;
    if (!replaced) {
      EXPECT_FALSE(error.empty());
    }
    ++(replaced ? replacedCount : failed);
    // Puts the old text back, so that each pass starts from the same file.
    ASSERT_TRUE(ReplaceFile("/cfg/Norvane.conf", "old\n", &error, *memory));
  }
  // Both outcomes must occur, or the range of steps would have tested only one side.
  EXPECT_GT(failed, 0);
  EXPECT_GT(replacedCount, 0);
}

TEST_F(SettingsFile, FileInPlaceOfTheFolderIsReported) {
  // A plain file stands where the parent folder is needed, so creating the folder fails before any
  // write is tried.
  std::ofstream(fDir / "plain") << "";
  TPosixSettingsFile file(fDir / "plain" / "Norvane.conf");
  std::string error;
  EXPECT_FALSE(file.Replace("x", &error));
  EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

TEST_F(SettingsFile, DefaultPathFollowsXdgConfigHomeAndIgnoresARelativeOne) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  ::setenv("XDG_CONFIG_HOME", "/srv/conf", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/srv/conf/Tarrowby/Norvane.conf");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/anne", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/anne/.config/Tarrowby/Norvane.conf");
  ::setenv("HOME", home.c_str(), 1);
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace nv
