// nvd grep: what it prints for each matching line, its options and its exit statuses.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using testing::BuildSample;
using testing::Page;
using testing::RunIn;
using testing::SaveLikeTheProgram;
using testing::TScratch;

// Runs the grep command and checks its output, its messages and its status: 0 when a line matched,
// 1 when none did, 2 when the document could not be fully searched and 64 when the command line is
// wrong. Setup saves the sample once plain and once encrypted, with the pass phrase in a file
// beside them. Most tests run the command on these copies as they are; the last two first damage a
// stream inside one of them through the storage interface. They must release their handles before
// the command can open the file.
class GrepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSample(sample);
    ASSERT_TRUE(SaveLikeTheProgram(sample, plain));
    TDocTree again;
    BuildSample(again);
    ASSERT_TRUE(SaveLikeTheProgram(again, secret, "Pass phrase"));
    passFile = scratch.Write("pass", "Pass phrase\n");
  }
  TScratch scratch;
  TDocTree sample;
  std::string plain = scratch.Path("plain.nvd");
  std::string secret = scratch.Path("secret.nvd");
  std::string passFile;
};

TEST_F(GrepTest, PrintsEachLineWithAMatchOnceInTreeOrder) {
  struct Case {
    std::vector<std::string> options;
    const char* pattern;
    int status;
    const char* out;
  };
  // A hit in a caption prints the node's own path and caption; a hit in a page prints the path and
  // that line. Status 1 for `--under` also shows that the node was found, since an unknown one
  // gives 2. "d i" spans the end of "and" and the start of the italic word, and `-i` with STEPS
  // meets a caption only.
  const Case cases[] = {
      {{},
       "o",
       0,
       "Work: Work\n"  // a caption
       "Work/Plan: Bold and italic\n"
       "Work/Plan: first point\n"
       "Work/Plan: second point\n"  // two matches, one line
       "Work/Plan/Steps: one\n"
       "Work/Plan/Steps: two\n"
       "Work/Notes: Notes\n"
       "Home: Home\n"},
      {{}, "d i", 0, "Work/Plan: Bold and italic\n"},  // across formatting runs
      {{}, "BOLD", 1, ""},
      {{"--ignore-case"}, "BOLD", 0, "Work/Plan: Bold and italic\n"},
      {{"-i"}, "STEPS", 0, "Work/Plan/Steps: Steps\n"},
      {{"--under", "Work/Plan/Steps"}, "o", 0, "Work/Plan/Steps: one\nWork/Plan/Steps: two\n"},
      {{"--under=Home"}, "point", 1, ""},
      {{"--under", "#0/0"}, "rtf", 1, ""},  // the markup is not searched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Options go between the command name and FILE; other tests put them after PATTERN, and both
    // orders are accepted.
    std::vector<std::string> args = {"grep"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(plain);
    args.push_back(c.pattern);
    const auto r = RunIn(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(GrepTest, PathsAreThoseThatShowTakes) {
  TDocTree tree;
  // The slash belongs to the caption, so it has to be escaped in a path, or it would read as a
  // step down to a child.
  TDocNode* p = tree.AddProjectNode("a/b");
  // The page's literal is split because the `e` after `\xDF` is a hex digit and would become part
  // of the escape.
  tree.AddItemNode("Caf\xE9", p,
                   Page("stra\xDF"
                        "e"));  // Windows-1252 caption and page
  const std::string file = scratch.Path("t.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file));

  // Ignoring case goes beyond single letters: the sharp s matches SS, so pattern and match differ
  // in length.
  const auto r = RunIn({"grep", "-i", file, "STRASSE"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a\\/b/Caf\u00E9: stra\u00DFe\n");
  // A path copied from the output of grep, escape included, leads `show` to the same node.
  EXPECT_EQ(RunIn({"show", file, "a\\/b/Caf\u00E9"}).out, "stra\u00DFe\n");
}

TEST_F(GrepTest, SearchesAnEncryptedDocumentWithItsPassPhrase) {
  const auto r = RunIn({"grep", "--pass-phrase-file", passFile, secret, "second"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Work/Plan: second point\n");

  const std::string wrong = scratch.Write("wrong", "wrong\n");
  const auto refused = RunIn({"grep", "--pass-phrase-file", wrong, secret, "second"});
  // Status 2 and not 1, so that a script does not take a wrong pass phrase for a search without a
  // match.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
}

TEST_F(GrepTest, ErrorsAreNeitherMatchesNorMisses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {{"grep", "missing.nvd", "x"}, 2, "missing.nvd"},
      {{"grep", "PLAIN", "x", "--under", "Work/None"}, 2, "no node"},
      {{"grep", "PLAIN", ""}, 64, "PATTERN must not be empty"},
      {{"grep", "PLAIN"}, 64, "expected FILE and PATTERN"},
      {{"grep", "PLAIN", "x", "--under"}, 64, "--under needs a value"},
  };
  for (const Case& c : cases) {
    // A copy, because the table is const and the placeholder is replaced in place.
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == "PLAIN") a = plain;
    }
    SCOPED_TRACE(c.error);
    const auto r = RunIn(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(GrepTest, ADamagedDocumentIsSearchedAsFarAsItGoesAndIsAnError) {
  // Cut the DATA of the second item: Notes is lost, Plan and its page are not.
  StoragePtr root, project, node;
  StreamPtr data;
  ASSERT_TRUE(Succeeded(StgOpenStorage(plain, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root)));
  ASSERT_TRUE(
      Succeeded(root->OpenStorage(u"PROJECT0", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &project)));
  ASSERT_TRUE(
      Succeeded(project->OpenStorage(u"NODE1", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &node)));
  ASSERT_TRUE(Succeeded(node->OpenStream(u"DATA", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &data)));
  // Six bytes are too few for the node's data, so reading has to stop at this item.
  ASSERT_TRUE(Succeeded(data->SetSize(6)));
  // Children are released before their parents, and the root after its commit; it was opened
  // exclusively, and the command below needs the file.
  data.reset();
  node.reset();
  project.reset();
  ASSERT_TRUE(Succeeded(root->Commit(STGC_DEFAULT)));
  root.reset();

  const auto r = RunIn({"grep", plain, "point"});

  // The matches found before the damage are printed, but the error outranks them: 2, not 0.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Work/Plan: first point\nWork/Plan: second point\n");
  EXPECT_NE(r.err.find("PROJECT0/NODE1/DATA: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the file is damaged"), std::string::npos) << r.err;
}

TEST_F(GrepTest, APageThatProvesDamagedWhenSearchedIsAnError) {
  // Plan's enciphered page, which the open leaves unread, loses a character of its cipher text
  // (and its count one): it no longer deciphers.
  StoragePtr root, project, node;
  StreamPtr data;
  ASSERT_TRUE(Succeeded(StgOpenStorage(secret, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root)));
  ASSERT_TRUE(
      Succeeded(root->OpenStorage(u"PROJECT0", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &project)));
  ASSERT_TRUE(
      Succeeded(project->OpenStorage(u"NODE0", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &node)));
  ASSERT_TRUE(Succeeded(node->OpenStream(u"DATA", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &data)));
  STATSTG stat;
  ASSERT_TRUE(Succeeded(data->Stat(&stat, STATFLAG_NONAME)));
  std::string bytes(static_cast<size_t>(stat.size), '\0');
  uint32_t done = 0;
  ASSERT_TRUE(Succeeded(data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &done)));
  // The page is the longest string: its count, then that many characters.
  size_t page = 0, pageSize = 0;
  // Tries every offset as the start of a string and keeps the largest count that still fits into
  // the bytes after it. Counts read from the middle of other data are mostly too large and drop
  // out at that bound. `memcpy` is used because the offsets are not aligned.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + at, 4);
    if (count > pageSize && at + 4 + count <= bytes.size()) {
      page = at;
      pageSize = count;
    }
  }
  // Guards against having picked a caption or another short field instead of the page.
  ASSERT_GT(pageSize, 100u);
  // Count and text shrink together, so the fields behind the page still parse: a count of 200
  // would become 199 with 199 characters after it. The damage shows only when the page is
  // deciphered.
  const uint32_t shorter = static_cast<uint32_t>(pageSize) - 1;
  std::memcpy(bytes.data() + page, &shorter, 4);
  bytes.erase(page + 4, 1);
  // The read left the position at the end, where the write would otherwise append.
  ASSERT_TRUE(Succeeded(data->Seek(0, STREAM_SEEK_SET, nullptr)));
  ASSERT_TRUE(Succeeded(data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done)));
  // The new contents are one byte shorter, so without this the old last byte would remain.
  ASSERT_TRUE(Succeeded(data->SetSize(bytes.size())));
  data.reset();
  node.reset();
  project.reset();
  ASSERT_TRUE(Succeeded(root->Commit(STGC_DEFAULT)));
  root.reset();

  // "Steps" is also the caption of an item below Plan, so that search has a match outside the
  // damaged page and must give 2 all the same; "point" occurs only in the page itself.
  for (const char* pattern : {"Steps", "point"}) {
    SCOPED_TRACE(pattern);
    const auto r = RunIn({"grep", "--pass-phrase-file", passFile, secret, pattern});
    EXPECT_EQ(r.status, 2) << r.out << "|" << r.err;
    EXPECT_EQ(r.out.find("point"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("PROJECT0/NODE0/DATA: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the file is damaged"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace nv::nvd
