/*
 * Runs TRecentlyUsed on list files in a temporary folder and judges it by the text it leaves
 * there. A test writes a starting list or leaves it missing, calls Add or ClearOwn, and looks for
 * attributes inside the block of one bookmark, so the layout around them hardly matters. The
 * derived fixture repeats the exchange with GLib, which a Python script drives in a process of its
 * own, and skips where GLib cannot be loaded. FileUri is tested alone, without a fixture.
 */
#include "settings/recent/TRecentlyUsed.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/TTempFolder.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNow = 1772874304;  // 2026-03-07T09:05:04Z
constexpr const char* kMime = "application/x-norvane";

// A list written by another program, with two of its entries and one that it shares.
constexpr const char* kOthers = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <!-- kept -->
  <bookmark href="file:///home/anne/a.txt" added="2025-01-01T10:00:00.000000Z" modified="2025-01-01T10:00:00.000000Z" visited="2025-01-01T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2025-01-01T10:00:00.000000Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="file:///home/anne/shared.nvd" added="2025-01-01T10:00:00.000000Z" modified="2025-01-01T10:00:00.000000Z" visited="2025-01-01T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/x-norvane"/>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2025-01-01T10:00:00.000000Z" count="1"/>
          <bookmark:application name="Norvane" exec="&apos;Norvane %u&apos;" modified="2025-01-01T10:00:00.000000Z" count="2"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

class RecentlyUsed : public ::testing::Test {
 protected:
  // A missing file reads as an empty text, since the begin iterator then equals the end iterator
  // at once.
  std::string Contents() const {
    std::ifstream in(fPath);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The unnamed stream is closed at the end of the statement, so the text is in the file before
  // the next call reads it.
  void Write(const std::string& text) const { std::ofstream(fPath) << text; }
  // The block of the bookmark with this href, as it stands in the file (with &apos; and '
  // taken as the same).
  std::string BookmarkOf(const std::string& href) const {
    // XML allows an apostrophe inside double quotes in either form, so a writer may change one
    // into the other without changing the entry's meaning.
    const std::string raw = Contents();
    std::string text;
    for (size_t i = 0; i < raw.size();) {
      const bool apos = raw.compare(i, 6, "&apos;") == 0;
      text += apos ? '\'' : raw[i];
      i += apos ? 6 : 1;
    }
    // The closing quote is part of the search, so a bookmark whose href merely begins with `href`
    // does not match.
    const size_t start = text.find("<bookmark href=\"" + href + "\"");
    // ClearOwn's test relies on the empty result to tell that a bookmark is gone.
    if (start == std::string::npos) return {};
    // 11 is the length of the end tag, which the block includes.
    return text.substr(start, text.find("</bookmark>", start) + 11 - start);
  }
  // Members are initialized in the order of their declaration: fDir needs fTemp, and fPath needs
  // fDir.
  testing::TTempFolder fTemp{"nv-xbel"};
  const fs::path fDir{fTemp.Path()};
  const fs::path fPath = fDir / "recently-used.xbel";
};

TEST_F(RecentlyUsed, AddKeepsOtherProgramsEntriesAsTheyStand) {
  Write(kOthers);
  const std::string before = BookmarkOf("file:///home/anne/a.txt");
  TRecentlyUsed list(fPath);
  std::string error;
  ASSERT_TRUE(list.Add("/home/anne/Notes 2026/plan#1.nvd", kMime, kNow, &error)) << error;
  EXPECT_EQ(BookmarkOf("file:///home/anne/a.txt"), before);
  EXPECT_NE(Contents().find("<!-- kept -->"), std::string::npos);
  // The space becomes %20 and the '#' %23; a bare '#' would start the fragment of the URI.
  const std::string ours = BookmarkOf("file:///home/anne/Notes%202026/plan%231.nvd");
  EXPECT_NE(ours.find("added=\"2026-03-07T09:05:04.000000Z\""), std::string::npos) << ours;
  EXPECT_NE(ours.find("<mime:mime-type type=\"application/x-norvane\""), std::string::npos);
  EXPECT_NE(ours.find("name=\"Norvane\""), std::string::npos);
  EXPECT_NE(ours.find("count=\"1\""), std::string::npos);
}

TEST_F(RecentlyUsed, AddingAListedFileCountsUpInsteadOfAddingASecondEntry) {
  Write(kOthers);
  TRecentlyUsed list(fPath);
  std::string error;
  ASSERT_TRUE(list.Add("/home/anne/shared.nvd", kMime, kNow, &error)) << error;
  const std::string shared = BookmarkOf("file:///home/anne/shared.nvd");
  // This program's mark goes from 2 to 3. The mark of gedit in this block has count 1, so the 3
  // cannot come from there.
  EXPECT_NE(shared.find("count=\"3\""), std::string::npos) << shared;
  EXPECT_NE(shared.find("name=\"gedit\""), std::string::npos);
  EXPECT_NE(shared.find("visited=\"2026-03-07T09:05:04.000000Z\""), std::string::npos);
  const std::string text = Contents();
  // The first and the last place of the name are the same, so the file holds it once.
  EXPECT_EQ(text.find("shared.nvd"), text.rfind("shared.nvd"));
}

TEST_F(RecentlyUsed, ClearOwnRemovesOnlyThisProgramsEntriesAndMarks) {
  Write(kOthers);
  TRecentlyUsed list(fPath);
  std::string error;
  // With this entry the list holds all three cases: ours alone, theirs alone (a.txt) and shared.
  ASSERT_TRUE(list.Add("/home/anne/only-ours.nvd", kMime, kNow, &error));
  const std::string theirs = BookmarkOf("file:///home/anne/a.txt");
  ASSERT_TRUE(list.ClearOwn(&error)) << error;
  EXPECT_EQ(BookmarkOf("file:///home/anne/only-ours.nvd"), "");
  EXPECT_EQ(BookmarkOf("file:///home/anne/a.txt"), theirs);
  const std::string shared = BookmarkOf("file:///home/anne/shared.nvd");
  EXPECT_NE(shared.find("name=\"gedit\""), std::string::npos) << shared;
  // The search minds letter case, so the type application/x-norvane, which stays, does not match.
  EXPECT_EQ(shared.find("Norvane"), std::string::npos) << shared;
}

TEST_F(RecentlyUsed, MissingListIsCreatedAndNothingToClearIsNoError) {
  // The folder "data" does not exist yet. ClearOwn has to run before Add here, because Add creates
  // the folder and the check for its absence would then fail.
  TRecentlyUsed list(fDir / "data" / "recently-used.xbel");
  std::string error;
  ASSERT_TRUE(list.ClearOwn(&error)) << error;
  EXPECT_FALSE(fs::exists(fDir / "data"));
  ASSERT_TRUE(list.Add("/a.nvd", kMime, kNow, &error)) << error;
  EXPECT_TRUE(fs::exists(fDir / "data" / "recently-used.xbel"));
}

TEST_F(RecentlyUsed, ListThatIsNotXbelIsNeverRewritten) {
  // The first text breaks off inside a tag; the second is well-formed but has another root
  // element.
  for (const std::string damaged : {"<xbel version=\"1.0\"><bookmark href=", "<html></html>"}) {
    Write(damaged);
    TRecentlyUsed list(fPath);
    std::string error;
    EXPECT_FALSE(list.Add("/a.nvd", kMime, kNow, &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_FALSE(list.ClearOwn(&error));
    EXPECT_EQ(Contents(), damaged);
  }
}

TEST(RecentlyUsedUri, PercentEncodesEverythingButUnreservedBytes) {
  // The two UTF-8 bytes of the accented letter are encoded one by one, and a literal '%' becomes
  // %25, while '/' and '.' stay.
  EXPECT_EQ(TRecentlyUsed::FileUri("/home/a b/caf\xC3\xA9%.nvd"),
            "file:///home/a%20b/caf%C3%A9%25.nvd");
}

// GLib, whose reader file managers and open dialogs use, reads what we write and keeps
// what it wrote.
class RecentlyUsedWithGlib : public RecentlyUsed {
 protected:
  void SetUp() override {
    RecentlyUsed::SetUp();
    fScript = std::string(std::getenv("NV_SOURCE_DIR") ? std::getenv("NV_SOURCE_DIR") : ".") +
              "/settings/recent/glib_bookmarks.py";
    // The script reaches GLib through ctypes (libglib2.0-0, installed for the tests).
    if (std::system("/usr/bin/python3 -c 'import ctypes; ctypes.CDLL(\"libglib-2.0.so.0\")' "
                    "2>/dev/null") != 0) {
      // A skip in SetUp keeps the test body from running, so Glib() is not called without the
      // library.
      GTEST_SKIP() << "libglib-2.0.so.0 cannot be loaded";
    }
  }
  std::string Glib(const std::string& command) const {
    const std::string line = "/usr/bin/python3 " + fScript + " " + command + " " + fPath.string();
    std::string out;
    FILE* pipe = ::popen(line.c_str(), "r");
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    std::array<char, 512> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    // pclose gives the script's wait status, 0 for a clean exit; the -1 makes a pipe that could
    // not be opened fail the test too.
    EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0) << line;
    return out;
  }
  std::string fScript;
};

TEST_F(RecentlyUsedWithGlib, ReadsOurEntriesAndKeepsItsOwnThroughAddAndClear) {
  // The starting list comes from GLib itself; it already holds a.txt and a shared.nvd marked by
  // both programs, as the first dump shows.
  Glib("write");
  TRecentlyUsed list(fPath);
  std::string error;
  ASSERT_TRUE(list.Add("/home/anne/new.nvd", kMime, kNow, &error)) << error;
  EXPECT_EQ(Glib("dump"),
            "file:///home/anne/a.txt text/plain gedit\n"
            "file:///home/anne/new.nvd application/x-norvane Norvane\n"
            "file:///home/anne/shared.nvd application/x-norvane Norvane gedit\n");
  ASSERT_TRUE(list.ClearOwn(&error)) << error;
  // new.nvd had no mark but ours and is gone; shared.nvd keeps its type and gedit.
  EXPECT_EQ(Glib("dump"),
            "file:///home/anne/a.txt text/plain gedit\n"
            "file:///home/anne/shared.nvd application/x-norvane gedit\n");
}

}  // namespace
}  // namespace nv
