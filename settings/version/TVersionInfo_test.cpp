/*
 * Checks version lookups on the test program itself, whose compiled table supplies the expected
 * strings, and on files that have none.
 */
#include "settings/version/TVersionInfo.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(VersionInfo, ReadsTheRunningProgramsStringTable) {
  TVersionInfo info;
  info.SetFileName(ProgramFileName());
  EXPECT_EQ(info.GetKeyString(3), "1.0.1.0");
  EXPECT_EQ(info.GetKeyString(7), "Norvane");
  EXPECT_EQ(info.GetKeyString(2), "Norvane");
  EXPECT_EQ(info.GetVersionString("FileVersion"), "1.0.1.0");
  EXPECT_EQ(info.GetVersionString("NoSuchName"), "");
  EXPECT_EQ(info.GetKeyString(0), "");
  EXPECT_EQ(info.GetKeyString(9), "");
}

// Neither a different program nor a missing file makes SetFileName throw; both just give empty
// strings. Going from one to the program and on to the other also shows that no strings are
// carried over.
TEST(VersionInfo, FileWithoutAVersionResourceGivesEmptyStrings) {
  TVersionInfo info;
  info.SetFileName("/bin/sh");
  EXPECT_EQ(GetFileVersionInfoSize("/bin/sh"), 0);
  EXPECT_EQ(info.GetKeyString(3), "");
  info.SetFileName(ProgramFileName());
  EXPECT_EQ(info.GetKeyString(3), "1.0.1.0") << "another file is loaded when the name changes";
  info.SetFileName("/no/such/file");
  EXPECT_EQ(info.GetKeyString(3), "");
}

TEST(VersionInfo, LookupPathNamesTheTranslationInLowerCaseHex) {
  TVersionData data;
  ASSERT_TRUE(GetFileVersionInfo(ProgramFileName(), data));
  std::string value;
  EXPECT_TRUE(VerQueryValue(data, "\\StringFileInfo\\080904e4\\FileVersion", value));
  // Same path with the hex digits in upper case: the lookup is case-sensitive, so it finds
  // nothing.
  EXPECT_FALSE(VerQueryValue(data, "\\StringFileInfo\\080904E4\\FileVersion", value));
  EXPECT_GT(GetFileVersionInfoSize(ProgramFileName()), 0);
}

}  // namespace
}  // namespace nv
