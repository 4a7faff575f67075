// nvd check on sound documents, on every damaged file of the reader's tests and on damage that
// only the check sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include "document/io/DamagedDocuments.h"
#include "document/io/DocIoTestSupport.h"
#include "platform/cfb/testing/CfbTesting.h"
#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using nv::testing::I32;
using nv::testing::Item;
using nv::testing::OneProject;
using nv::testing::TRawDoc;
using nv::testing::Txt;
using testing::BuildSample;
using testing::Page;
using testing::ReadFile;
using testing::RunIn;
using testing::SaveLikeTheProgram;
using testing::TScratch;

// Gives each test a scratch folder and one document path in it. The path is only a name until a
// test saves or writes a file there. The cipher and the message box serve Enc alone; the commands
// under test run through RunIn and get the pass phrase from a file.
class CheckTest : public ::testing::Test {
 protected:
  TScratch scratch;
  // Must stay below scratch: members are initialised in the order of declaration, and this one
  // calls scratch.
  std::string doc = scratch.Path("doc.nvd");

  // Enciphers under the pass phrase "key", for documents built by hand.
  std::string Enc(std::string_view text) {
    TEncryptionState key;
    key.chkEncrypt = true;
    key.fPassword = "key";
    return EncryptString(blowfish, key, box, text);
  }

 private:
  TBlowfish blowfish;
  TScriptedMessageBox box;
};

// The trees of the reader's round trips, saved as the program saves them, are sound.
TEST_F(CheckTest, DocumentsThatTheProgramSavesAreSound) {
  struct Case {
    const char* name;
    void (*build)(TDocTree&);
    // Looked for anywhere in the verdict line, so a case may leave out the page bytes, as the
    // sample does.
    const char* counts;
  };
  const Case cases[] = {
      {"the sample", BuildSample, "2 projects, 3 items"},
      {"no nodes", [](TDocTree&) {}, "0 projects, 0 items, 0 page bytes"},
      {"empty captions and pages",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("");
         t.AddItemNode("", p, Page(""));
         // A page object without any string, unlike the one before it, which is made from an empty
         // text.
         t.AddItemNode("", p, std::make_unique<TPage>());
         t.AddItemNode("after", p, Page("x"));
       },
       "1 project, 3 items"},
      {"items without a page",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("P");
         // Both nodes count as items although neither has a page and the second hangs below the
         // first.
         TDocNode* a = t.AddItemNode("none", p, nullptr);
         t.AddItemNode("below", a, nullptr);
       },
       "1 project, 2 items, 0 page bytes"},
      {"an item moved to the top level",
       [](TDocTree& t) {
         // A node without a parent stands where projects stand, so check counts it as the project.
         // The 7 bytes are one page, five letters and CR LF; two such pages would make 14, so only
         // one of them enters the count.
         TDocNode* moved = t.AppendNode(nullptr, "moved", Page("kept?"));
         t.AddItemNode("child", moved, Page("stays"));
       },
       "1 project, 1 item, 7 page bytes"},
      {"bytes of every value",
       [](TDocTree& t) {
         // Covers NUL, control characters and bytes above 0x7F, in captions as well as in the
         // page. The page comes to 256 + 5000 bytes and CR LF, 5258 in all.
         std::string all;
         for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
         t.AddItemNode(all, t.AddProjectNode(all), Page(all + std::string(5000, 'z')));
       },
       "1 project, 1 item, 5258 page bytes"},
  };
  // The byte 0xE9 followed by a letter is not valid UTF-8, so this also tests a pass phrase kept
  // as 8-bit text. The document is saved under the phrase without the line feed, so check opens it
  // only if the file's line end is left out of the key.
  const std::string pass = scratch.Write("pass", "k\xE9y\n");
  for (const bool encrypted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (encrypted ? ", encrypted" : ""));
      TDocTree tree;
      c.build(tree);
      std::filesystem::remove(doc);
      // An empty pass phrase stands for a document that is not encrypted.
      ASSERT_TRUE(SaveLikeTheProgram(tree, doc, encrypted ? "k\xE9y" : ""));

      const auto r =
          encrypted ? RunIn({"check", "--pass-phrase-file", pass, doc}) : RunIn({"check", doc});

      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      // rfind with position 0 tests for a prefix: the verdict must come first, with no note or
      // problem before it.
      EXPECT_EQ(r.out.rfind(doc + ": sound, ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(c.counts), std::string::npos) << r.out;
      // One line in all, so no note follows the verdict either. A file saved by the program must
      // not draw the note on missing summary information.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
  }
}

TEST_F(CheckTest, AFileWithoutSummaryInformationIsSoundWithANote) {
  // Built by hand from streams, so it lacks the summary information that a save by the program
  // adds.
  TRawDoc d = OneProject(0);
  ASSERT_TRUE(d.Save(doc));

  const auto r = RunIn({"check", doc});

  EXPECT_EQ(r.status, 0) << r.out;
  // The whole output is compared: the note comes before the verdict and changes neither the word
  // "sound" nor status 0.
  EXPECT_EQ(r.out, "note: no summary information; the program writes it at the next save\n" + doc +
                       ": sound, 1 project, 0 items, 0 page bytes\n");
}

// Every damaged file of the reader's and the open flow's tests: check lists each problem with
// the element it is in (status 1); tree and export print what could be read and exit with
// status 3, naming what could not; export replaces OUT only when asked for a partial export.
TEST_F(CheckTest, ListsEveryProblemOfADamagedFile) {
  const std::string out = scratch.Path("out.md");
  for (nv::testing::TDamagedDocument& c : nv::testing::DamagedDocuments()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(doc);
    ASSERT_TRUE(c.doc.Save(doc));

    const auto r = RunIn({"check", doc});

    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, "");
    // The expected lines need not be all that check prints, so the total below is counted from the
    // output itself.
    for (const std::string& line : c.problems) {
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    size_t problems = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // Every line that is neither a note nor the verdict, which starts with the document's path,
      // is a problem. A note, two problems and the verdict give 2, and the verdict must then say
      // "2 problems".
      problems += line.rfind("note: ", 0) != 0 && line.rfind(doc, 0) != 0;
    }
    EXPECT_NE(r.out.find(doc + ": damaged, " + std::to_string(problems) +
                         (problems == 1 ? " problem\n" : " problems\n")),
              std::string::npos)
        << r.out;

    const auto tree = RunIn({"tree", doc});
    EXPECT_EQ(tree.status, 3) << tree.err;
    EXPECT_NE(tree.err.find(doc + ": the document was read in part"), std::string::npos)
        << tree.err;
    // The element is what stands before the first colon: "PROJECT0/DATA: 5 bytes left over" gives
    // "PROJECT0/DATA". The problem list of a fixture must therefore not be empty. For "file", tree
    // names the document's path instead of an element.
    const std::string first = c.problems.front().substr(0, c.problems.front().find(':'));
    EXPECT_NE(tree.err.find(first == "file" ? doc + ": " : ": " + first + ": "), std::string::npos)
        << tree.err;

    // Written anew for each fixture, because the partial export at the end of the previous round
    // has replaced it.
    scratch.Write("out.md", "an earlier export\n");
    const auto refused = RunIn({"export", doc, out});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(ReadFile(out), "an earlier export\n");
    EXPECT_NE(refused.err.find("give --partial"), std::string::npos) << refused.err;
    const auto partial = RunIn({"export", "--partial", doc, out});
    // A partial export writes OUT but still reports 3, so a script can tell it from a whole one.
    EXPECT_EQ(partial.status, 3);
    EXPECT_NE(ReadFile(out), "an earlier export\n");
  }
}

TEST_F(CheckTest, EncipheredTextsThatDoNotDecipherAreProblems) {
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PASSWORD", Txt(DigestPassPhrase("key")));
  d.Stream("PROJECTS", I32(2) + Txt("P") + Txt("Q"));
  // This caption deciphers, which vouches for the pass phrase. The two texts below that do not
  // decipher are then damage with status 1, and not a wrong pass phrase with status 2.
  d.Stream("PROJECT0/DATA", Txt(Enc("P")) + I32(1));
  // Item captions are stored in the clear even in an encrypted document; here only the page string
  // ought to be enciphered.
  d.Stream("PROJECT0/NODE0/DATA", Item("item", 0, {"plain, not enciphered"}));
  d.Stream("PROJECT1/DATA", Txt("Q, not enciphered") + I32(0));
  ASSERT_TRUE(d.Save(doc));
  const std::string pass = scratch.Write("pass", "key");

  const auto r = RunIn({"check", "--pass-phrase-file", pass, doc});

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("PROJECT0/NODE0/DATA: Error decrypting sting."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("PROJECT1/DATA: Error decrypting sting."), std::string::npos) << r.out;
}

// The pages of an encrypted document are deciphered side by side; what they prove to have
// stands among the problems of the walk as a read in tree order finds it, each once.
TEST_F(CheckTest, ProblemsOfPagesReadSideBySideStayInTreeOrder) {
  const std::string good = Enc("page\r\n");
  // Enough items to hit the three kinds of damage singly and together. Item 3 has a broken page
  // and leftover bytes; item 31 has a broken page and a stray stream. Both fix the order of
  // problems within one item.
  constexpr int kItems = 60;
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PASSWORD", Txt(DigestPassPhrase("key")));
  d.Stream("PROJECTS", I32(2) + Txt("P") + Txt("Q"));
  d.Stream("PROJECT0/DATA", Txt(Enc("P")) + I32(kItems));
  std::string expected;
  for (int i = 0; i < kItems; ++i) {
    const std::string node = "PROJECT0/NODE" + std::to_string(i);
    const bool broken = i % 7 == 3;
    // The first string is good in every item, so the failure shows up only at the second.
    std::string data = Item("item", 0, {good, broken ? "not enciphered" : good});
    if (broken) expected += node + "/DATA: Error decrypting sting.\n";
    if (i % 11 == 3) {
      // Four bytes after the last value, the number that the expected line names.
      data += "junk";
      expected += node + "/DATA: 4 bytes left over after the values\n";
    }
    d.Stream(node + "/DATA", data);
    if (i % 13 == 5) {
      d.Stream(node + "/EXTRA", "x");
      expected += node + "/EXTRA: a stream that the document layout does not have\n";
    }
  }
  d.Stream("PROJECT1/DATA", Txt("Q, not enciphered") + I32(0));
  // The caption that fails to decipher counts as empty, so it also differs from the clear "Q" in
  // PROJECTS. That comparison is reported last, after all projects.
  expected +=
      "PROJECT1/DATA: Error decrypting sting.\n"
      "PROJECTS: caption 1 \"Q\" differs from PROJECT1's \"\"\n";
  ASSERT_TRUE(d.Save(doc));
  const std::string pass = scratch.Write("pass", "key");
  // Counted before the verdict line is added: 9 broken pages, 6 leftovers, 5 stray streams and the
  // 2 lines above make 22.
  const auto problems = std::count(expected.begin(), expected.end(), '\n');

  const auto r = RunIn({"check", "--pass-phrase-file", pass, doc});

  EXPECT_EQ(r.status, 1) << r.err;
  // Comparing the whole output catches a problem that is out of order, doubled or missing, which a
  // search for single lines would not.
  EXPECT_EQ(r.out, expected + doc + ": damaged, " + std::to_string(problems) + " problems\n");
}

// The remaining files of the reader's tests, through check, tree and show.
TEST_F(CheckTest, TheReadersOtherFixtures) {
  const std::string pass = scratch.Write("pass", "key\n");
  // Builds one line of items nested `depth` deep, each the NODE0 of the one above, and one more
  // item beside the topmost. The number of items is therefore depth + 1.
  auto chain = [](int depth) {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("P"));
    d.Stream("PROJECT0/DATA", Txt("P") + I32(2));
    std::string path = "PROJECT0";
    for (int level = 1; level <= depth; ++level) {
      path += "/NODE0";
      // Each item announces one child except the deepest, which announces none, so the counts
      // agree with the storages and depth is the only thing tested.
      d.Stream(path + "/DATA", Item("L" + std::to_string(level), level < depth ? 1 : 0, {}));
    }
    d.Stream("PROJECT0/NODE1/DATA", Item("sibling", 0, {}));
    return d;
  };
  struct Case {
    const char* name;
    TRawDoc doc;
    std::vector<std::string> command;  // run with the file appended
    int status;
    std::vector<std::string> parts;  // of the output (or of the errors, for status 2)
  };
  std::vector<Case> cases;
  {
    TRawDoc d = OneProject(3);
    d.Stream("PROJECT0/NODE0/DATA", Item("zero", 0, {}));
    d.Stream("PROJECT0/NODE1/DATA", Item("three", 0, {"a", "", "c"}));
    // The values are written one by one here: caption, child count, page-string count. The caption
    // comes before the bad count, so tree can still print it.
    d.Stream("PROJECT0/NODE2/DATA", Txt("negative") + I32(0) + I32(-4));
    cases.push_back({"any page-string count: check",
                     d,
                     {"check"},
                     1,
                     {"PROJECT0/NODE2/DATA: the page-string count is negative (-4)\n"}});
    cases.push_back(
        {"any page-string count: tree", d, {"tree"}, 3, {"P\n  zero\n  three\n  negative\n"}});
  }
  {
    TRawDoc d = OneProject(2);
    d.Stream("PROJECT0/NODE0/DATA", Item("zero", 0, {}));
    d.Stream("PROJECT0/NODE1/DATA", Item("three", 0, {"a", "", "c"}));
    // "#0/1" picks the second item of the first project. Its three strings are joined by line
    // ends, so the empty one in the middle shows as an empty line.
    cases.push_back({"three page strings", d, {"show", "#0/1"}, 0, {"a\n\nc\n"}});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE"));
    // A missing PROJECTS stream means a document without projects and is not damage.
    cases.push_back({"no PROJECTS stream", d, {"check"}, 0, {": sound, 0 projects"}});
  }
  {
    // PROJECTS holds another first caption than the project: the key is doubtful, so the
    // document is read in part, as in the program.
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PASSWORD", Txt(DigestPassPhrase("key")));
    d.Stream("PROJECTS", I32(1) + Txt("clear, and never read"));
    d.Stream("PROJECT0/DATA", Txt(Enc("Project")) + I32(1));
    d.Stream("PROJECT0/NODE0/DATA", Item("Item", 0, {Enc("page\r\n"), ""}));
    cases.push_back(
        {"an encrypted file whose clear caption differs: check",
         d,
         {"check", "--pass-phrase-file", pass},
         1,
         {"PASSWORD: the pass phrase matches the check value, but no project caption deciphers\n",
          "PROJECTS: caption 0 \"clear, and never read\" differs from PROJECT0's \"Project\"\n"}});
    // Everything is printed, yet the status is 3, because the doubtful key alone marks the
    // document as read in part.
    cases.push_back({"an encrypted file whose clear caption differs: tree",
                     d,
                     {"tree", "--pass-phrase-file", pass},
                     3,
                     {"Project\n  Item\n"}});
  }
  {
    // With neither a check value nor a caption that deciphers, nothing confirms the pass phrase,
    // so the document is refused with status 2.
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PROJECTS", I32(1) + Txt("clear"));
    d.Stream("PROJECT0/DATA", Txt("not enciphered") + I32(0));
    cases.push_back({"encrypted without PASSWORD",
                     d,
                     {"check", "--pass-phrase-file", pass},
                     2,
                     {"nvd: The document's pass-phrase check value is damaged, and the project "
                      "captions do not decipher under the pass phrase entered"}});
  }
  {
    TRawDoc d;
    // There is no project here, so no caption can fail under the key. The bad check value is then
    // reported as damage with status 1, unlike the case above.
    d.Stream("ENCRYPTED", Txt("true")).Stream("PASSWORD", Txt("abc"));
    cases.push_back(
        {"a digest that is not one",
         d,
         {"check", "--pass-phrase-file", pass},
         1,
         {"PASSWORD: does not hold a pass-phrase check value (32 hexadecimal digits)"}});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PASSWORD", Txt(DigestPassPhrase("key")));
    // Counts two projects but holds no caption. PROJECT1 is then missing, and PROJECT5 lies
    // outside the numbers 0 and 1 that the count allows.
    d.Stream("PROJECTS", I32(2));
    d.Stream("PROJECT0/DATA", Txt(Enc("A")) + I32(3) + "extra");
    d.Stream("PROJECT0/NODE0/DATA", Item("bad cipher", 0, {"not enciphered"}));
    // The page string claims 99 bytes and only one follows.
    d.Stream("PROJECT0/NODE1/DATA", Txt("cut") + I32(0) + I32(1) + I32(99) + "x");
    d.Stream("PROJECT5/DATA", Txt(Enc("beyond")) + I32(0));
    cases.push_back(
        {"problems in an encrypted file",
         d,
         {"check", "--pass-phrase-file", pass},
         1,
         {"PROJECT0/DATA: 5 bytes left over after the values\n",
          "PROJECT0/NODE0/DATA: Error decrypting sting.\n",
          "PROJECT0/NODE1/DATA: Not all data read from stream.\n", "file: PROJECT1 missing\n",
          "PROJECT5: the storage lies beyond the project count (2)",
          "PROJECTS: holds 0 of the 2 project captions it counts\n"}});
  }
  // 1000 nested items and the one beside them make 1001: the deepest level that is allowed is
  // still read.
  cases.push_back({"nested down to the deepest level",
                   chain(kMaxNodeLevel),
                   {"check"},
                   0,
                   {": sound, 1 project, 1001 items"}});
  cases.push_back(
      {"nested below the deepest level",
       chain(kMaxNodeLevel + 1),
       {"check"},
       1,
       {"The document holds items nested deeper than 1000 levels; they were not read."}});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(doc);
    ASSERT_TRUE(c.doc.Save(doc));
    std::vector<std::string> args = c.command;
    // The file goes right after the command's name and before its other arguments, which gives
    // "show FILE #0/1" or "check FILE --pass-phrase-file PASS".
    args.insert(args.begin() + 1, doc);

    const auto r = RunIn(args);

    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& part : c.parts) {
      // A refused pass phrase yields an error line and no report, so the text is looked for among
      // the errors.
      const std::string& where = c.status == 2 ? r.err : r.out;
      EXPECT_NE(where.find(part), std::string::npos) << part << "\n" << r.out << r.err;
    }
  }
}

TEST_F(CheckTest, AWrongPassPhraseIsStatusTwo) {
  TDocTree tree;
  BuildSample(tree);
  ASSERT_TRUE(SaveLikeTheProgram(tree, doc, "right"));
  const std::string pass = scratch.Write("pass", "wrong\n");

  const auto r = RunIn({"check", "--pass-phrase-file", pass, doc});

  EXPECT_EQ(r.status, 2);
  // Without the right key check gives no verdict on the file, neither sound nor damaged.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "nvd: Incorrect pass phrase entered.\n");
}

// Damage to the compound file itself: what the engine refuses to open, and bytes that are not
// a compound file at all.
// A file is checked as far as it is read: the tree reads the start of each page, the check
// every sector of every stream. Here a stream's sectors run on into page One's, after its fifth.
TEST_F(CheckTest, FindsDamageInSectorsThatTheTreeDoesNotRead) {
  struct Case {
    const char* name;
    const char* stream;  // the damaged one, of 9000 bytes
    const char* line;    // in the check's output
    // 0 where tree reads all it needs before the bad sectors; 3 where the stray stream is a
    // problem by its mere presence.
    int treeStatus;
  };
  const Case cases[] = {
      {"another page", "PROJECT0/NODE1/DATA",
       "PROJECT0/NODE1/DATA: the stream cannot be read to its end: ", 0},
      // Not a part of the document, so never read but by the check.
      {"a stream the document does not have", "PROJECT0/NODE0/EXTRA",
       "the sectors of a stream cannot be read: ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("Work"));
    d.Stream("PROJECT0/DATA", Txt("Work") + I32(2));
    d.Stream("PROJECT0/NODE0/DATA", Item("One", 0, {std::string(9000, 'a')}));
    const bool page = std::string(c.stream) == "PROJECT0/NODE1/DATA";
    // Node Two stays short when another stream is the damaged one, so that exactly two streams are
    // large enough for the search below.
    d.Stream("PROJECT0/NODE1/DATA", Item("Two", 0, {page ? std::string(9000, 'b') : "two"}));
    if (!page) d.Stream(c.stream, std::string(9000, 'x'));
    std::filesystem::remove(doc);
    ASSERT_TRUE(d.Save(doc));
    std::string file = ReadFile(doc);
    std::vector<uint8_t> bytes(file.begin(), file.end());
    cfb::testing::TRawFile raw{bytes};
    uint32_t one = 0, damaged = 0;  // first sectors, told by One's caption
    for (uint32_t i = 0; i < raw.EntryCount(); ++i) {
      // Streams below 4096 bytes live in the mini stream and have no FAT chain of their own to
      // redirect.
      if (cfb::Get32(raw.At(i, cfb::dirent::kSize)) < 4096) continue;
      // A caption follows its 4-byte length, so byte 4 of page One is the 'O' of its name. The
      // other large stream has 'T' or 'x' there.
      const uint32_t start = cfb::Get32(raw.At(i, cfb::dirent::kStart));
      (bytes[raw.Sector(start) + 4] == 'O' ? one : damaged) = start;
    }
    ASSERT_TRUE(one != 0 && damaged != 0);
    uint32_t fifth = damaged;
    // Four steps from the first sector lead to the fifth.
    for (int k = 0; k < 4; ++k) fifth = raw.Fat(fifth);
    // The fifth sector now continues at One's third. The caption and counts at the start of the
    // damaged stream stay readable, and the fault shows only when the chain is followed further.
    raw.SetFat(fifth, raw.Fat(raw.Fat(one)));
    scratch.Write("doc.nvd", std::string(bytes.begin(), bytes.end()));

    const auto tree = RunIn({"tree", doc});
    EXPECT_EQ(tree.status, c.treeStatus) << tree.err;
    // The item whose page may be damaged is still listed, since its caption lies in the intact
    // first sector.
    EXPECT_NE(tree.out.find("Two"), std::string::npos) << tree.out;
    const auto r = RunIn({"check", doc});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
  }
}

TEST_F(CheckTest, ReportsAFileThatWillNotOpen) {
  TDocTree tree;
  BuildSample(tree);
  ASSERT_TRUE(SaveLikeTheProgram(tree, doc));
  const std::string whole = ReadFile(doc);
  // Makes sure that half of the file still holds the whole 512-byte header, so the cut case fails
  // on its structure and not as a file of another kind.
  ASSERT_GT(whole.size(), 2048u);
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  };
  std::string badFat = whole;
  // The first FAT sector's number in the header points past the end of the file.
  badFat[0x4C] = '\x7F';
  // The number is little-endian, so its low half is now 0x7F7F, which is sector 32639 or beyond.
  badFat[0x4D] = '\x7F';
  const Case cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2),
       "file: the compound-file structure is damaged: "},
      {"a FAT sector beyond the end", badFat, "file: the compound-file structure is damaged: "},
      {"plain text", "just some notes\n", "file: not a compound file, so not a document"},
      {"empty", "", "file: not a compound file, so not a document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.Write("broken.nvd", c.bytes);

    const auto r = RunIn({"check", file});

    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
    // A container that does not open is one problem, and no further ones are listed for the
    // contents that could not be reached.
    EXPECT_NE(r.out.find(file + ": damaged, 1 problem\n"), std::string::npos) << r.out;
  }
}

TEST_F(CheckTest, AMissingFileIsAnError) {
  const auto r = RunIn({"check", scratch.Path("none.nvd")});
  EXPECT_EQ(r.status, 1);
  // The status is the same as for a damaged file, but the empty output shows that no verdict was
  // given.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("none.nvd: No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace nv::nvd
