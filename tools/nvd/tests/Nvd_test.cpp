// nvd tree, show and info, the pass phrase of encrypted documents, and the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using testing::BuildSample;
using testing::Page;
using testing::RunIn;
using testing::SaveLikeTheProgram;
using testing::TScratch;
using testing::TScriptedTerminal;

// Runs nvd inside the test process through RunIn and compares its exit status, standard output and
// error text with literal expectations. The documents come from SaveLikeTheProgram, so the reader
// is tested on files written by the program's own save code. The fixture saves one sample tree
// twice, unencrypted and encrypted, and tests that need other captions, pages or damage build
// their own file in the scratch folder. Across the tests, status 0 means success, 1 an error, 2 a
// wrong pass phrase, 3 a document read in part and 64 a usage error.
constexpr char kSampleTree[] = "Work\n  Plan\n    Steps\n  Notes\nHome\n";
// The text left of SampleRichText: bold, italic and colour vanish, each paragraph ends in one line
// feed, and a bullet paragraph starts with U+2022 and a space.
constexpr char kPlanText[] =
    "Bold and italic\ncentred red\n\u2022 first point\n\u2022 second point\n";

// The test framework constructs this class anew for each test, so a test may damage or replace its
// documents without affecting the next one.
class NvdTest : public ::testing::Test {
 protected:
  // The encrypted document is saved from a tree of its own, so `sample` stays the tree that
  // `plain` was written from and can be compared with it later.
  void SetUp() override {
    BuildSample(sample);
    ASSERT_TRUE(SaveLikeTheProgram(sample, plain));
    TDocTree again;
    BuildSample(again);
    ASSERT_TRUE(SaveLikeTheProgram(again, secret, "Pass phrase"));
    // The line feed belongs to the file and not to the pass phrase; nvd has to drop it before the
    // phrase matches the one used for saving.
    passFile = scratch.Write("pass", "Pass phrase\n");
  }
  // One row of ExpectShows: `text` is the whole standard output expected for `path`, not a part of
  // it.
  struct TShown {
    const char* path;
    const char* text;
  };
  // Saves `tree` and expects `nvd show` to print each path's text.
  void ExpectShows(TDocTree& tree, std::initializer_list<TShown> cases) {
    const std::string file = scratch.Path("t.nvd");
    // A failed ASSERT leaves only this helper, not the test that called it. The file name is
    // fixed, so a second call in one test would save over the first document.
    ASSERT_TRUE(SaveLikeTheProgram(tree, file));
    for (const TShown& c : cases) {
      SCOPED_TRACE(c.path);
      const auto r = RunIn({"show", file, c.path});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.text);
    }
  }

  // This has to stay above `plain` and `secret`: members are initialised in declaration order, and
  // the initialisers of those two call scratch.Path.
  TScratch scratch;
  TDocTree sample;
  std::string plain = scratch.Path("plain.nvd");
  std::string secret = scratch.Path("secret.nvd");
  // Filled in by SetUp, because the file has to be written and not just named.
  std::string passFile;
};

TEST_F(NvdTest, TreePrintsOneIndentedCaptionPerNodeInTreeOrder) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    // The option stands before FILE here; other tests put it after the names or join it with "=",
    // so all three forms are covered.
    const auto r = encrypted ? RunIn({"tree", "--pass-phrase-file", passFile, secret})
                             : RunIn({"tree", plain});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kSampleTree);
    EXPECT_EQ(r.err, "");
  }
}

// Captions are 8-bit system text; the terminal gets UTF-8, one caption a line.
TEST_F(NvdTest, TreeShowsCaptionsAsUtf8OnOneLine) {
  TDocTree tree;
  // E9 is é in the 8-bit system text and must come out as the two UTF-8 bytes C3 A9.
  TDocNode* p = tree.AddProjectNode("Caf\xE9");
  // CR, LF and ESC each turn into a visible \xHH, so the caption stays on one line and "[31m" is
  // left as harmless letters.
  tree.AddItemNode("two\r\nlines\x1B[31m", p, Page(""));
  // These three bytes already form a valid UTF-8 character, the euro sign, and must pass unchanged
  // instead of being converted one by one.
  tree.AddItemNode("\xE2\x82\xAC utf-8", p, Page(""));
  // An empty caption still takes a line, holding only its two spaces of indent, so the output
  // keeps one line per node.
  tree.AddItemNode("", p, Page(""));
  const std::string file = scratch.Path("t.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file));

  const auto r = RunIn({"tree", file});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Caf\xC3\xA9\n  two\\x0D\\x0Alines\\x1B[31m\n  \xE2\x82\xAC utf-8\n  \n");
}

TEST_F(NvdTest, ShowPrintsThePageOfAnItemAsPlainText) {
  struct Case {
    const char* path;
    const char* text;
  };
  // Each page is reached by captions and by indexes counted from 0: Work is #0, its first child
  // Plan is #0/0, and Steps below that is #0/0/0. The empty page of Notes prints nothing at all,
  // not even a line end, and still succeeds.
  const Case cases[] = {
      {"Work/Plan", kPlanText}, {"#0/0", kPlanText}, {"Work/Plan/Steps", "one\ntwo\n"},
      {"#0/0/0", "one\ntwo\n"}, {"Work/Notes", ""},
  };
  for (const bool encrypted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (encrypted ? " encrypted" : ""));
      const auto r = encrypted ? RunIn({"show", secret, c.path, "--pass-phrase-file=" + passFile})
                               : RunIn({"show", plain, c.path});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.text);
    }
  }
}

// A page's text must not drive the terminal it is printed on: control characters other than
// line ends and tabs are written as \xHH, as in captions.
TEST_F(NvdTest, ShowWritesControlCharactersOfAPageAsEscapes) {
  TDocTree tree;
  TDocNode* p = tree.AddProjectNode("P");
  // The tab stays and CR LF becomes one line feed, while ESC and BEL are escaped. The last line
  // has no line end in the page, yet the output gets one.
  tree.AddItemNode("plain", p, Page("red\x1B[31m\tbell\x07\r\nnext"));
  // In RTF, \'1b and \'07 are the bytes 1B and 07 in hex, so the control characters appear only
  // once the page is decoded. Escaping has to work on the decoded text, not on the stored page.
  tree.AddItemNode("rtf", p, Page("{\\rtf1 osc\\'1b]0;title\\'07\\par}"));
  ExpectShows(tree, {
                        {"P/plain", "red\\x1B[31m\tbell\\x07\nnext\n"},
                        {"P/rtf", "osc\\x1B]0;title\\x07\n"},
                    });
}

TEST_F(NvdTest, ShowRtfPrintsTheStoredPage) {
  const auto r = RunIn({"show", "--rtf", plain, "Work/Plan"});

  EXPECT_EQ(r.status, 0);
  // The output must equal the stored text exactly, with no line end added and nothing escaped.
  EXPECT_EQ(r.out, sample.Child(0)->Child(0)->Page()->Text());
  // rfind with position 0 can match only at the start, so this is a prefix test; it shows that the
  // compared page really is RTF.
  EXPECT_EQ(r.out.rfind("{\\rtf1", 0), 0u);
}

TEST_F(NvdTest, ShowFindsCaptionsThatHoldSlashesAndBackslashes) {
  TDocTree tree;
  TDocNode* p = tree.AddProjectNode("a/b");
  // This caption and the next differ only in the final backslash, so a path that loses it would
  // print the wrong page.
  tree.AddItemNode("C:\\dir\\", p, Page("backslashes"));
  tree.AddItemNode("C:\\dir", p, Page("no trailing one"));
  tree.AddItemNode("Caf\xE9", p, Page("cp1252"));
  ExpectShows(tree, {
                        {"a\\/b/C:\\dir\\\\", "backslashes\n"},
                        {"a\\/b/C:\\dir", "no trailing one\n"},
                        {"a\\/b/Caf\xC3\xA9", "cp1252\n"},  // typed in UTF-8
                    });
}

TEST_F(NvdTest, ShowNamesWhatIsWrongWithAPath) {
  TDocTree tree;
  TDocNode* p = tree.AddProjectNode("P");
  // Two siblings with one caption make the path P/twin ambiguous; it has to be refused with the
  // count instead of quietly showing the first.
  tree.AddItemNode("twin", p, Page("1"));
  tree.AddItemNode("twin", p, Page("2"));
  const std::string file = scratch.Path("t.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file));
  struct Case {
    const char* path;
    const char* error;
  };
  // The tree has one project with two items, so #1 is out of range at the top, and #0/2 fails at
  // depth 1, where only 0 and 1 exist.
  const Case cases[] = {
      {"P/none", "no node \"none\" under P"},
      {"Q", "no node \"Q\" at the top level"},
      {"P/twin", "2 nodes are named \"twin\" under P"},
      {"#0/2", "index 2 at depth 1 of #0/2 is out of range"},
      {"#1", "out of range"},
      {"#0/x", "\"x\" in the path #0/x is not an index"},
      {"#0/-1", "is not an index"},
      {"#", "names no item"},
      {"P", "P is a project; projects have no page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = RunIn({"show", file, c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // An index path is the way to reach a node whose caption is not unique: #0/1 is the second twin.
  EXPECT_EQ(RunIn({"show", file, "#0/1"}).out, "2\n");
}

// Every command that reads an encrypted document takes its pass phrase from a file or the
// terminal, and refuses a wrong one with status 2.
TEST_F(NvdTest, EncryptedDocumentsNeedTheirPassPhrase) {
  const std::string withCrLf = scratch.Write("crlf", "Pass phrase\r\n");
  const std::string bare = scratch.Write("bare", "Pass phrase");
  const std::string wrongCase = scratch.Write("case", "pass phrase\n");
  // Only one line end is removed, which leaves "Pass phrase\n" as the key, and that is a wrong
  // pass phrase.
  const std::string twoLines = scratch.Write("two", "Pass phrase\n\n");
  const std::string out = scratch.Path("out.txt");
  // Four of the cases below succeed, so export writes the same out.txt again and again; an
  // existing regular file must not stop it.
  const std::vector<std::vector<std::string>> commands = {
      {"tree", secret}, {"show", secret, "Work/Plan"}, {"export", secret, out}, {"check", secret}};
  // An empty `typed` list means there is no terminal, whereas a list holding one empty string
  // means the user just pressed Enter. The first ends in status 1, the second in status 2.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> typed;
    int status;
    const char* error;  // part of the one error line, or null for none
  };
  const std::vector<Case> cases = {
      {"file", {"--pass-phrase-file", passFile}, {}, 0, nullptr},
      {"file ending in CR LF", {"--pass-phrase-file", withCrLf}, {}, 0, nullptr},
      {"file without a line end", {"--pass-phrase-file", bare}, {}, 0, nullptr},
      {"terminal", {}, {"Pass phrase"}, 0, nullptr},
      {"wrong letter case",
       {"--pass-phrase-file", wrongCase},
       {},
       2,
       "nvd: Incorrect pass phrase entered.\n"},
      {"only the last line end is dropped",
       {"--pass-phrase-file", twoLines},
       {},
       2,
       "Incorrect pass phrase entered."},
      {"wrong on the terminal", {}, {"Pass"}, 2, "Incorrect pass phrase entered."},
      {"empty on the terminal", {}, {""}, 2, "Incorrect pass phrase entered."},
      {"no terminal", {}, {}, 1, "give --pass-phrase-file FILE"},
      {"missing file",
       {"--pass-phrase-file", scratch.Path("none")},
       {},
       1,
       "cannot read the pass phrase file"},
  };
  for (const auto& command : commands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(command[0] + ": " + c.name);
      std::vector<std::string> args = command;
      args.insert(args.end(), c.options.begin(), c.options.end());
      TScriptedTerminal terminal;
      // Ask records its prompt before it looks for an answer, so the case without a terminal
      // counts one prompt as well. A wrong answer also gives exactly one, which shows that nvd
      // does not ask again.
      terminal.answers.assign(c.typed.begin(), c.typed.end());

      const auto r = RunIn(args, terminal);

      EXPECT_EQ(r.status, c.status) << r.err;
      if (c.error) {
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // A refused pass phrase must leave standard output empty, so a script cannot take a
        // partial result for a document.
        EXPECT_EQ(r.out, "");
      } else {
        EXPECT_EQ(r.err, "");
      }
      // The terminal is asked only when no file is given.
      EXPECT_EQ(terminal.prompts.size(), c.options.empty() ? 1u : 0u);
    }
  }
}

// Scripts may hand the pass phrase over through a pipe, as in --pass-phrase-file <(command).
TEST_F(NvdTest, APassPhraseFileMayBeAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The 12 bytes fit in the pipe's buffer, so writing them before anyone reads does not block.
  ASSERT_EQ(write(fds[1], "Pass phrase\n", 12), 12);
  // The write end has to be closed before the run: reader and writer are the same process, and
  // while it stayed open the reader would never see the end of the input.
  close(fds[1]);

  // /dev/fd/N names the read end by its number, so fds[0] must stay open until the run is over.
  const auto r = RunIn({"tree", "--pass-phrase-file", "/dev/fd/" + std::to_string(fds[0]), secret});
  close(fds[0]);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kSampleTree);
  const auto folder = RunIn({"tree", "--pass-phrase-file", scratch.Dir(), secret});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("is not a regular file or a pipe"), std::string::npos) << folder.err;
}

// A pass-phrase file that cannot hold a pass phrase says what is wrong with it, and is never
// taken for a wrong pass phrase; a huge file is refused without being read.
TEST_F(NvdTest, APassPhraseFileThatHoldsNoPassPhraseSaysWhy) {
  // Nothing ever opens this pipe for writing. An ordinary blocking open for reading would wait for
  // a writer, so the case also shows that nvd comes back by itself.
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = scratch.Path("huge");
  {
    std::ofstream(huge) << "Pass phrase";
    // The off_t operand keeps the shift from overflowing an int: 20 << 30 is 21474836480 bytes.
    // The file still starts with the right pass phrase, so reading just its beginning would not be
    // noticed without the size error.
    ASSERT_EQ(truncate(huge.c_str(), off_t{20} << 30), 0);  // sparse: 20 GiB of nothing
  }
  // The limit is 64 * 1024 = 65536 bytes, and the "large" file is one byte over it. A file holding
  // only a line end counts as empty, because nothing is left once that is dropped.
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {scratch.Write("empty", ""), "is empty: it holds no pass phrase"},
      {scratch.Write("line end", "\n"), "is empty: it holds no pass phrase"},
      {fifo, "gave nothing: no pass phrase was written to the pipe"},
      {huge, "is too large to hold a pass phrase"},
      {scratch.Write("large", std::string(64 * 1024 + 1, 'x')), "is too large to hold"},
      {"/dev/zero", "is not a regular file or a pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = RunIn({"tree", "--pass-phrase-file", c.file, secret});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Incorrect pass phrase"), std::string::npos) << r.err;
    // Two full stops in a row would show that a reason with its own full stop was joined into a
    // sentence that adds another.
    EXPECT_EQ(r.err.find(".."), std::string::npos) << r.err;
  }
  // Exactly at the limit is still read.
  const auto limit = RunIn(
      {"tree", "--pass-phrase-file", scratch.Write("limit", std::string(64 * 1024, 'x')), secret});
  // Status 2 instead of 1 shows that all 65536 bytes were accepted as a pass phrase and only then
  // found wrong.
  EXPECT_EQ(limit.status, 2) << limit.err;
}

// A pipe has no size to refuse it by: no more than one byte past the limit is taken from it,
// and the rest stays in the pipe.
TEST_F(NvdTest, APassPhrasePipeIsReadNoFurtherThanTheLimit) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  constexpr int kWritten = 256 * 1024;
  // The whole text is written before anything reads it, so the pipe must hold 256 KiB or the write
  // below would block forever. The kernel may round the size up, hence the comparison with "at
  // least".
  ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, kWritten), kWritten);
  const std::string bytes(kWritten, 'x');
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), kWritten);
  close(fds[1]);

  const auto r = RunIn({"tree", "--pass-phrase-file", "/dev/fd/" + std::to_string(fds[0]), secret});

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is too large to hold a pass phrase"), std::string::npos) << r.err;
  std::string rest(kWritten, '\0');
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  // The write end is closed and the buffer is as large as everything written, so this takes
  // whatever nvd left behind.
  const ssize_t left = read(fds[0], rest.data(), rest.size());
  close(fds[0]);
  // Of 262144 bytes nvd may take 65537, the limit and the one byte that proves it was passed, so
  // 196607 must remain.
  EXPECT_EQ(left, kWritten - (64 * 1024 + 1));
}

// Export and import write a new path or a regular file, never a pipe or a device.
TEST_F(NvdTest, OnlyARegularFileOrANewPathIsWritten) {
  // The name ends in .md, an ending export accepts, so the refusal must come from the kind of file
  // and not from its name.
  const std::string fifo = scratch.Path("out.md");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoDoc = scratch.Path("doc.nvd");
  ASSERT_EQ(mkfifo(fifoDoc.c_str(), 0600), 0);
  // A device reached through a link in the scratch folder: were it replaced, the link would be,
  // never the system's /dev/null.
  const std::string device = scratch.Path("device.nvd");
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  scratch.Write("in/Project/item.txt", "text");
  // The imports carry --force to show that even this does not allow writing to a pipe or a device.
  const std::vector<std::vector<std::string>> commands = {
      {"export", plain, fifo},
      {"import", "--force", scratch.Path("in"), fifoDoc},
      {"import", "--force", scratch.Path("in"), device},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    const auto r = RunIn(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
  }
  struct stat st;
  // lstat looks at the name itself without following links, so a pipe or link that had been
  // replaced by a regular file would show up here.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(fifoDoc.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // stat follows the link, which checks that its target is still a character device.
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The key is the pass phrase as 8-bit system text: "é" typed in UTF-8 is the byte E9.
TEST_F(NvdTest, PassPhrasesFollowTheTextRule) {
  TDocTree tree;
  BuildSample(tree);
  const std::string file = scratch.Path("accent.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file, "k\xE9y"));
  // The first spelling is UTF-8 and is converted to the single byte E9. In the second, a lone E9
  // is not valid UTF-8 and is taken as it is, so both give the same key.
  for (const std::string typed : {"k\xC3\xA9y", "k\xE9y"}) {
    TScriptedTerminal terminal;
    terminal.answers = {typed};
    const auto r = RunIn({"tree", file}, terminal);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kSampleTree);
  }
}

// The stored digest ignores bytes of 128 and above; such a pass phrase matches it, but the
// captions do not decipher under it: what is read is shown with a warning, as read in part.
TEST_F(NvdTest, APassPhraseThatMatchesOnlyTheDigestReadsInPartWithAWarning) {
  TDocTree tree;
  BuildSample(tree);
  const std::string file = scratch.Path("accent.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file, "k\xE9y"));
  // The test depends on this: the two phrases differ only in E8 against E9, and if their digests
  // differed, the phrase would be refused as wrong before any caption was read.
  ASSERT_EQ(DigestPassPhrase("k\xE8y"), DigestPassPhrase("k\xE9y"));
  const std::string pass = scratch.Write("pass", "k\xE8y\n");

  const auto read = RunIn({"tree", "--pass-phrase-file", pass, file});
  // Status 3 and not 2, since the digest accepts the phrase and the trouble appears only in the
  // captions.
  EXPECT_EQ(read.status, 3);
  EXPECT_NE(read.err.find("either the pass phrase differs in an accented letter, or the "
                          "document is damaged"),
            std::string::npos)
      << read.err;
  const auto check = RunIn({"check", "--pass-phrase-file", pass, file});
  // For check, the same trouble is a finding: it is printed on standard output and makes the
  // status 1.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("no project caption deciphers"), std::string::npos) << check.out;
}

TEST_F(NvdTest, InfoPrintsTheSummaryInformationAndTheCounts) {
  TDocTree tree;
  BuildSample(tree);
  TSummaryInformation summary;
  summary.SetTitle("Plans");
  summary.SetAuthor("Ann \xC9lise");
  // A line break in a property goes on in an indented line, so that "second line" cannot be
  // mistaken for a label of its own.
  summary.SetComments("first line\r\nsecond line");
  summary.SetNumberOfWords(42);
  const std::string file = scratch.Path("info.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, file, "", summary));
  // The expected sum is the stored size of the pages of Plan and Steps, RTF markup included; the
  // empty page of Notes adds nothing.
  const size_t pageBytes = tree.Child(0)->Child(0)->Page()->Text().size() +
                           tree.Child(0)->Child(0)->Child(0)->Page()->Text().size();

  const auto r = RunIn({"info", file});

  EXPECT_EQ(r.status, 0) << r.err;
  // A text property that was not set keeps its label with nothing after the colon, and a count
  // that was not set prints as 0.
  EXPECT_EQ(r.out,
            "Title: Plans\nSubject:\nAuthor: Ann \xC3\x89lise\nKeywords:\n"
            "Comments: first line\n  second line\nTemplate:\nLast saved by:\n"
            "Revision number:\nCreating application:\nPages: 0\nWords: 42\nCharacters: 0\n"
            "Encrypted: no\nProjects: 2\nItems: 3\nPage bytes: " +
                std::to_string(pageBytes) + "\n");
}

TEST_F(NvdTest, InfoNeedsNoPassPhrase) {
  TScriptedTerminal terminal;
  // This terminal has no answers and is passed only for its list of prompts, which must still be
  // empty after the run.
  const auto r = RunIn({"info", secret}, terminal);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(terminal.prompts.empty());
  EXPECT_NE(r.out.find("Encrypted: yes\nProjects: 2\nItems: 3\nPage bytes: "), std::string::npos)
      << r.out;
  // The page sizes are those of the enciphered data, since nothing was deciphered, and the output
  // says so.
  EXPECT_NE(r.out.find(" (enciphered)\n"), std::string::npos);
}

TEST_F(NvdTest, InfoSaysWhenThereIsNoSummaryInformation) {
  TDocTree tree;
  BuildSample(tree);
  TEncryptionState state;
  TScriptedMessageBox box;
  TNoProgress progress;
  TBlowfish blowfish;
  // SaveLikeTheProgram always hands over a summary, so this test makes the two save calls itself,
  // the encryption flag first and then the tree.
  TDocIoContext context{tree, state, blowfish, box, progress, {}, nullptr};
  const std::string file = scratch.Path("saved-as.nvd");
  ASSERT_TRUE(StoreEncryptionFlag(file, state, box));  // Save As writes no summary
  ASSERT_TRUE(SaveResources(context, file));

  const auto r = RunIn({"info", file});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Summary information: none\nEncrypted: no\nProjects: 2\n", 0), 0u) << r.out;
}

// What cannot be read is reported in one line each; what can be read is still shown.
TEST_F(NvdTest, FilesThatCannotBeReadAreErrors) {
  const std::string text = scratch.Write("notes.txt", "just text\n");
  const std::string folder = scratch.MakeDir("folder");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"tree", scratch.Path("missing.nvd")}, "missing.nvd: No such file or directory"},
      {{"info", scratch.Path("missing.nvd")}, "No such file or directory"},
      {{"show", text, "x"}, "not a Norvane document (not a compound file)"},
      {{"tree", folder}, "is a folder, not a document"},
      {{"export", text, scratch.Path("o.md")}, "not a Norvane document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto r = RunIn(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The refused export must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("o.md")));
}

TEST_F(NvdTest, ADamagedDocumentShowsWhatCanBeReadAndFails) {
  // Cut the first item's DATA stream: PROJECT0/NODE0 and its subtree are lost, Notes and
  // Home are not.
  StoragePtr root;
  ASSERT_TRUE(Succeeded(StgOpenStorage(plain, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root)));
  StoragePtr project, node;
  StreamPtr data;
  ASSERT_TRUE(
      Succeeded(root->OpenStorage(u"PROJECT0", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &project)));
  ASSERT_TRUE(
      Succeeded(project->OpenStorage(u"NODE0", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &node)));
  ASSERT_TRUE(Succeeded(node->OpenStream(u"DATA", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &data)));
  ASSERT_TRUE(Succeeded(data->SetSize(6)));
  // The handles are released from the innermost outwards, and the root, opened for exclusive use,
  // goes last, so none is left when nvd opens the file.
  data.reset();
  node.reset();
  project.reset();
  ASSERT_TRUE(Succeeded(root->Commit(STGC_DEFAULT)));
  root.reset();

  const auto r = RunIn({"tree", plain});

  // Status 3 sets a partial read apart from success and from a file that cannot be read at all.
  // The captions that were read still go to standard output, while the damaged stream is named on
  // the error stream.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "Work\nHome\n");
  EXPECT_NE(r.err.find("PROJECT0/NODE0/DATA: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the document was read in part"), std::string::npos) << r.err;
}

// These cases need no document, so the test does without the fixture.
TEST(NvdCommandLine, HelpAndUsage) {
  EXPECT_EQ(RunIn({"--help"}).status, 0);
  EXPECT_NE(RunIn({"--help"}).out.find("import DIR FILE"), std::string::npos);
  EXPECT_EQ(RunIn({"--version"}).out.rfind("nvd ", 0), 0u);
  for (const char* command : {"tree", "show", "export", "import", "check", "info"}) {
    SCOPED_TRACE(command);
    const auto r = RunIn({command, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(std::string("Usage: nvd ") + command, 0), 0u) << r.out;
    // "nvd help tree" and "nvd tree --help" have to print the same text.
    EXPECT_EQ(RunIn({"help", command}).out, r.out);
  }
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // None of the files named here is created. Status 64 instead of 1 shows that the arguments are
  // judged before a file is opened. With no arguments the usage text goes to the error stream,
  // whereas --help prints to standard output and succeeds.
  const std::vector<Case> cases = {
      {{}, "Usage: nvd COMMAND"},
      {{"list", "x"}, "unknown command list"},
      {{"tree"}, "tree: expected FILE (see nvd tree --help)"},
      {{"show", "a.nvd"}, "show: expected FILE and PATH"},
      {{"tree", "a", "b"}, "tree: expected FILE"},
      {{"tree", "--rtf", "a"}, "tree: unknown option --rtf"},
      {{"info", "--pass-phrase-file", "p", "a"}, "info: unknown option --pass-phrase-file"},
      {{"check", "a", "--pass-phrase-file"}, "--pass-phrase-file needs a file name"},
      {{"import", "d", "f", "--pass-phrase-file", "p"}, "--pass-phrase-file is for --encrypt"},
      {{"export", "a.nvd", "out.docx"}, "OUT must end in .txt, .html, .md or .pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto r = RunIn(c.args);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// "--" ends the options, so a file may be named like one.
TEST_F(NvdTest, ArgumentsAfterDoubleDashAreNames) {
  // tree refuses --rtf as an unknown option, so the run can succeed only if "--" makes it a name.
  std::filesystem::copy_file(plain, scratch.Path("--rtf"));
  const std::filesystem::path before = std::filesystem::current_path();
  // A full path would not begin with dashes; the bare name works only from inside the folder.
  std::filesystem::current_path(scratch.Dir());
  const auto r = RunIn({"tree", "--", "--rtf"});
  // The working folder belongs to the whole process, so it is restored before the checks and
  // before the scratch folder is removed.
  std::filesystem::current_path(before);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kSampleTree);
}

}  // namespace
}  // namespace nv::nvd
