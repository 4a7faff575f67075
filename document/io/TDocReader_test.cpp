/*
 * Writes document files, mostly piece by piece with TRawDoc so that counts and contents can
 * disagree, reads them back through LoadResources and compares the outcome. A test saves "doc.nvd"
 * into the test's file store, sets the key where the document is enciphered, and calls Load. That
 * fills `tree`, while `box` keeps the messages shown, `progress` the bar's steps and, where a test
 * attaches a vector to the context, `problems` the damage found. These outlive a single read, so
 * tests that read again after a message clear `box` first. Only the round trip uses the real
 * writer.
 */
#include "document/io/TDocReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/io/DamagedDocuments.h"
#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocWriter.h"

namespace nv {
namespace {

using testing::Dump;
using testing::I32;
using testing::Item;
using testing::Numbered;
using testing::TRawDoc;
using testing::Txt;

// gtest builds a new object of this class for each test, so a test that loads several files is the
// one place where an earlier read's tree and messages are still there.
class ReaderTest : public ::testing::Test, public testing::TDocIoFixture {
 protected:
  // Goes through the free function, which makes a new TDocReader for each call, so the reader's
  // own memory of messages already shown does not reach the next Load.
  TLoadResult Load(const std::string& path = "doc.nvd") { return LoadResources(context, path); }
  // Looks for the whole message, not a part of it. The list is held in a local so that begin and
  // end belong to the same vector.
  bool Shown(const std::string& text) const {
    const auto texts = box.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // A file holding one project "P" whose DATA counts `children` items, and the given storages.
  TRawDoc OneProject(int32_t children) {
    // The child count is written as given, with no items behind it: the caller adds the NODE
    // streams. PROJECTS and DATA carry the same caption because a mismatch would make the read
    // Damaged.
    TRawDoc doc;
    doc.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("P"));
    doc.Stream("PROJECT0/DATA", Txt("P") + I32(children));
    return doc;
  }
};

// Trees that go through the writer and the reader unchanged (pages become their text form).
TEST_F(ReaderTest, RoundTripsTrees) {
  // The builders capture nothing, which is what lets the lambdas convert to this plain function
  // pointer.
  struct Case {
    const char* name;
    void (*build)(TDocTree&);
  };
  const Case cases[] = {
      {"nested items",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("Work");
         TDocNode* a =
             t.AddItemNode("a", p, std::make_unique<TPage>(std::vector<std::string>{"one"}));
         TDocNode* b = t.AddItemNode(
             "b", a, std::make_unique<TPage>(std::vector<std::string>{"two", "lines"}));
         t.AddItemNode("c", b, std::make_unique<TPage>(std::vector<std::string>{"{\\rtf1 x}"}));
         t.AddItemNode("d", a, std::make_unique<TPage>());
         t.AddProjectNode("Home");
       }},
      {"empty captions and pages",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("");
         t.AddItemNode("", p, std::make_unique<TPage>(std::vector<std::string>{""}));
         t.AddItemNode("", p, std::make_unique<TPage>());
         // Stands behind two items with empty captions and next to no page data, so a reader that
         // lost its place on them would show it here.
         t.AddItemNode("after", p, std::make_unique<TPage>(std::vector<std::string>{"x"}));
       }},
      {"items without a page",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("P");
         TDocNode* a = t.AddItemNode("none", p, nullptr);
         t.AddItemNode("below", a, nullptr);
         t.AddItemNode("page", p, std::make_unique<TPage>(std::vector<std::string>{"y"}));
       }},
      {"siblings with the same caption",
       [](TDocTree& t) {
         TDocNode* p = t.AddProjectNode("Same");
         t.AddItemNode("twin", p, std::make_unique<TPage>(std::vector<std::string>{"first"}));
         t.AddItemNode("twin", p, std::make_unique<TPage>(std::vector<std::string>{"second"}));
         t.AddProjectNode("Same");
       }},
      {"an item moved to the top level",
       [](TDocTree& t) {
         // A top-level node is stored as a project, and a project's DATA has only a caption and a
         // child count. The page given here is therefore not written, while the child below keeps
         // its own; this is why the expected tree comes from DumpAfterRoundTrip and not from a
         // plain Dump.
         TDocNode* moved = t.AppendNode(nullptr, "moved",
                                        std::make_unique<TPage>(std::vector<std::string>{"kept?"}));
         t.AddItemNode("child", moved, std::make_unique<TPage>(std::vector<std::string>{"stays"}));
       }},
      {"bytes of every value",
       [](TDocTree& t) {
         // Includes the zero byte and line ends, so captions and page strings must be stored by
         // length and not up to a terminator.
         std::string all;
         for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
         TDocNode* p = t.AddProjectNode(all);
         t.AddItemNode(
             all, p,
             std::make_unique<TPage>(std::vector<std::string>{all, std::string(5000, 'z')}));
       }},
  };
  for (const bool encrypted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (encrypted ? ", encrypted" : ""));
      TDocTree original;
      c.build(original);
      TEncryptionState state;
      state.chkEncrypt = encrypted;
      if (encrypted) state.fPassword = "k\xE9y";
      // The writer gets its own tree and key state but shares `box` with the reader, so the check
      // for no messages below covers the save as well as the load.
      TDocIoContext write{original, state, blowfish, box, progress, {}, nullptr};
      // SaveResources writes only PROJECTS and the project storages, so the flag that says whether
      // the document is enciphered has to be stored by a call of its own.
      ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", state, box));
      ASSERT_TRUE(SaveResources(write, "doc.nvd"));

      // The reader takes the key from the fixture's state, not from the writer's, so both must
      // match before Load.
      encryption.chkEncrypt = encrypted;
      encryption.fPassword = state.fPassword;
      // Must be gone after Load, which shows that the read replaces the tree and does not add to
      // it. From the second round on, the previous case's tree is there too.
      tree.AddProjectNode("left from before");
      EXPECT_EQ(Load(), TLoadResult::Loaded);
      EXPECT_EQ(Dump(tree), testing::DumpAfterRoundTrip(original));
      EXPECT_TRUE(box.shown().empty());
      // Fatal on failure, since Child(0) on the next line needs a project to exist.
      ASSERT_GT(tree.Count(), 0);
      EXPECT_EQ(tree.Selected(), tree.Child(0));
    }
  }
}

TEST_F(ReaderTest, TakesAnyPageStringCount) {
  TRawDoc doc = OneProject(3);
  doc.Stream("PROJECT0/NODE0/DATA", Item("zero", 0, {}));
  doc.Stream("PROJECT0/NODE1/DATA", Item("three", 0, {"a", "", "c"}));
  // A count of -4 is taken like 0: no strings are read and the item shows no page, with the tree
  // otherwise intact.
  doc.Stream("PROJECT0/NODE2/DATA", Txt("negative") + I32(0) + I32(-4));
  ASSERT_TRUE(doc.Save("doc.nvd"));

  Load();

  EXPECT_EQ(Dump(tree), "0 'P' -\n1 'zero' -\n1 'three' [a||c]\n1 'negative' -\n");
}

TEST_F(ReaderTest, ReadsAnEncryptedDocumentWithItsKey) {
  Encrypt("secret");
  TRawDoc doc;
  doc.Stream("ENCRYPTED", Txt("TRUE")).Stream("PROJECTS", I32(1) + Txt("Project"));
  // The project caption is enciphered here but stands in the clear in PROJECTS, and the item
  // caption below is in the clear too, which is how the writer stores them.
  doc.Stream("PROJECT0/DATA", Txt(Enc("Project")) + I32(1));
  // The second string is stored empty, not enciphered. It has to come back as an empty line
  // without counting as damage.
  doc.Stream("PROJECT0/NODE0/DATA", Item("Item", 0, {Enc("page\r\n"), ""}));
  ASSERT_TRUE(doc.Save("doc.nvd"));

  EXPECT_EQ(Load(), TLoadResult::Loaded);

  EXPECT_EQ(Dump(tree), "0 'Project' -\n1 'Item' [page\r\n|]\n");
}

// Parts of a file that are missing or unreadable are left out; what can be read is read. The
// damage that only the open flow sees (the flag, the check value, the summary information)
// leaves the reader's tree as it is.
TEST_F(ReaderTest, LeavesOutWhatIsDamaged) {
  for (testing::TDamagedDocument& c : testing::DamagedDocuments()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.doc.Save("doc.nvd"));
    box.Clear();
    std::vector<TDocProblem> problems;
    // Attached anew for each case because the vector lives only for one round of the loop.
    context.problems = &problems;

    EXPECT_EQ(Load(), c.readerSees ? TLoadResult::Damaged : TLoadResult::Loaded);

    EXPECT_EQ(Dump(tree), c.tree);
    EXPECT_EQ(problems.empty(), !c.readerSees);
    // A case without a message may still be Damaged; its damage then shows only in the result and
    // in the problem list.
    if (c.message) {
      EXPECT_TRUE(Shown(c.message));
    } else {
      EXPECT_TRUE(box.shown().empty());
    }
  }
}

// Counts far beyond what the file holds cost only what the file holds.
TEST_F(ReaderTest, HugeCountsEndWithWhatIsStored) {
  const int32_t huge = INT32_MAX;
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(huge));
  d.Stream("PROJECT0/DATA", Txt("A") + I32(huge));
  for (int i = 0; i < 3; ++i) {
    d.Stream(Numbered("PROJECT0/NODE", i) + "/DATA", Item(Numbered("n", i), 0, {"s"}));
  }
  // Takes the place of the NODE2 stream from the loop. It claims INT32_MAX strings but holds two
  // and a single stray byte, too little for another string, so the page ends as s1 and s2.
  d.Stream("PROJECT0/NODE2/DATA", Txt("n2") + I32(0) + I32(huge) + Txt("s1") + Txt("s2") + "\x07");
  // Leaves a gap from PROJECT1 to PROJECT6. The project must still be found, without trying the
  // numbers in between one by one.
  d.Stream("PROJECT7/DATA", Txt("B") + I32(0));
  ASSERT_TRUE(d.Save("doc.nvd"));
  std::vector<TDocProblem> problems;
  context.problems = &problems;

  EXPECT_EQ(Load(), TLoadResult::Damaged);

  EXPECT_EQ(Dump(tree), "0 'A' -\n1 'n0' [s]\n1 'n1' [s]\n1 'n2' [s1|s2]\n0 'B' -\n");
  EXPECT_TRUE(box.shown().empty());
  // The bar's range is the stored count as it stands, even though only two projects exist.
  EXPECT_EQ(progress.fMax, std::vector<int>{huge});
  // The position is the project's index plus one: PROJECT0 gives 1, PROJECT7 gives 8, and the
  // final 0 resets the bar.
  EXPECT_EQ(progress.fPositions, (std::vector<int>{1, 8, 0}));
  // The gaps are summed up, not listed one by one.
  EXPECT_LT(problems.size(), 10u);
}

// A damaged file repeats the same fault many times; each message is shown once per read, not
// once per element, and every element still counts as a problem.
TEST_F(ReaderTest, ShowsEachMessageOncePerRead) {
  Encrypt("key");
  constexpr int kProjects = 40;
  constexpr int kStrings = 300;
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PROJECTS", I32(kProjects));
  for (int i = 0; i < kProjects; ++i) {
    d.Stream(Numbered("PROJECT", i) + "/DATA", Txt(Enc("P")) + I32(1));
    // Page strings that are no enciphered text, then one cut short.
    std::string bytes = Txt(Numbered("n", i)) + I32(0) + I32(kStrings + 1);
    // These 300 strings and the cut one make up the 301 that the count claims. The cut one
    // announces 99 bytes and has three.
    for (int k = 0; k < kStrings; ++k) bytes += Txt("x");
    d.Stream(Numbered("PROJECT", i) + "/NODE0/DATA", bytes + I32(99) + "cut");
  }
  ASSERT_TRUE(d.Save("doc.nvd"));
  std::vector<TDocProblem> problems;
  context.problems = &problems;

  EXPECT_EQ(Load(), TLoadResult::Damaged);

  // The pages are deciphered after the walk, so their messages come after its own.
  EXPECT_EQ(box.texts(), (std::vector<std::string>{"Not all data read from stream.",
                                                   "Error decrypting sting."}));
  // One project and one item each, 80 nodes: bad page strings do not cost the item that holds
  // them.
  EXPECT_EQ(tree.TotalCount(), 2 * kProjects);
  // At least 40 * 301 = 12040 entries, against the two messages in the box.
  EXPECT_GE(problems.size(), static_cast<size_t>(kProjects * (kStrings + 1)));
  box.Clear();
  EXPECT_EQ(Load(), TLoadResult::Damaged);
  EXPECT_EQ(box.texts().size(), 2u);  // a new read shows them again
}

// The pages of an encrypted document are deciphered after the walk; their problems still
// stand in tree order among the others.
TEST_F(ReaderTest, ListsThePagesProblemsInTreeOrder) {
  Encrypt("key");
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PROJECTS", I32(1) + Txt("P"));
  d.Stream("PROJECT0/DATA", Txt(Enc("P")) + I32(4));
  d.Stream("PROJECT0/NODE0/DATA", Item("a", 0, {"not enciphered"}));
  // The page itself is sound. The 9 bytes after it are noticed during the walk, before the pages
  // around it are deciphered.
  d.Stream("PROJECT0/NODE1/DATA", Item("b", 0, {Enc("{\\rtf1 b}")}) + "left over");
  // The walk has noted one problem by the time it gets here and none at NODE0. Inserting the
  // cipher problems at those counts, 1 and 0, puts NODE0's before the left-over bytes and NODE2's
  // after them.
  d.Stream("PROJECT0/NODE2/DATA", Item("c", 0, {Enc("{\\rtf1 c}"), "not enciphered"}));
  d.Stream("PROJECT0/NODE3/DATA", Item("d", 0, {Enc("{\\rtf1 d}")}));
  ASSERT_TRUE(d.Save("doc.nvd"));
  std::vector<TDocProblem> problems;
  context.problems = &problems;

  EXPECT_EQ(Load(), TLoadResult::Damaged);

  std::vector<std::string> where;
  for (const TDocProblem& p : problems) where.push_back(p.where + ": " + p.text);
  EXPECT_EQ(where, (std::vector<std::string>{
                       "PROJECT0/NODE0/DATA: Error decrypting sting.",
                       "PROJECT0/NODE1/DATA: 9 bytes left over after the values",
                       "PROJECT0/NODE2/DATA: Error decrypting sting.",
                   }));
  EXPECT_EQ(tree.Child(0)->Child(3)->Page()->Lines(), std::vector<std::string>{"{\\rtf1 d}"});
  // No store means the page no longer depends on the file: its strings were read before Load
  // returned.
  EXPECT_EQ(tree.Child(0)->Child(3)->Page()->Store(), nullptr);
}

TEST_F(ReaderTest, FilesWithoutATree) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TLoadResult result;
  };
  TRawDoc empty;
  empty.Stream("ENCRYPTED", Txt("FALSE"));
  ASSERT_TRUE(empty.Save("empty.nvd"));
  const Case cases[] = {
      {"no PROJECTS stream", fs->Contents("empty.nvd"), TLoadResult::Loaded},
      {"not a compound file", {'n', 'o', 't', 'e', 's', '\n'}, TLoadResult::NotLoaded},
      {"an empty file", {}, TLoadResult::NotLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs->Put("doc.nvd", c.bytes);
    tree.AddProjectNode("left from before");

    EXPECT_EQ(Load(), c.result);

    // NotLoaded does not mean an untouched tree: a file that can be examined but is no compound
    // file still clears it. Compare AMissingFileLeavesTheTreeAsItWas.
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_TRUE(box.shown().empty());
  }
}

TEST_F(ReaderTest, AMissingFileLeavesTheTreeAsItWas) {
  tree.AddProjectNode("kept");

  EXPECT_EQ(Load("missing.nvd"), TLoadResult::NotLoaded);

  EXPECT_EQ(Dump(tree), "0 'kept' -\n");
  EXPECT_TRUE(box.shown().empty());
}

TEST_F(ReaderTest, StepsTheProgressBarOncePerProject) {
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(3));
  for (int i = 0; i < 3; ++i) d.Stream(Numbered("PROJECT", i) + "/DATA", Txt("p") + I32(0));
  ASSERT_TRUE(d.Save("doc.nvd"));

  Load();

  EXPECT_EQ(progress.fMax, std::vector<int>{3});
  EXPECT_EQ(progress.fPositions, (std::vector<int>{1, 2, 3, 0}));
}

// The problem list names each element; the messages seen are the same with or without it.
TEST_F(ReaderTest, ListsProblemsWithoutChangingTheMessages) {
  Encrypt("key");
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PROJECTS", I32(2));
  // Two faults in one project: five bytes follow the child count, and that count claims three
  // items where two are stored.
  d.Stream("PROJECT0/DATA", Txt(Enc("A")) + I32(3) + "extra");
  d.Stream("PROJECT0/NODE0/DATA", Item("bad cipher", 0, {"not enciphered"}));
  d.Stream("PROJECT0/NODE1/DATA", Txt("cut") + I32(0) + I32(1) + I32(99) + "x");
  // Lies beyond the count of 2, so it is not read into the tree, only reported. PROJECT1 within
  // the count is missing.
  d.Stream("PROJECT5/DATA", Txt(Enc("beyond")) + I32(0));
  ASSERT_TRUE(d.Save("doc.nvd"));

  // Read before the list is attached; its messages and tree are the measure for the second read.
  EXPECT_EQ(Load(), TLoadResult::Damaged);
  const std::vector<std::string> plain = box.texts();
  const std::string plainTree = Dump(tree);
  box.Clear();
  std::vector<TDocProblem> problems;
  context.problems = &problems;
  EXPECT_EQ(Load(), TLoadResult::Damaged);

  EXPECT_EQ(box.texts(), plain);
  EXPECT_EQ(Dump(tree), plainTree);
  EXPECT_EQ(plain, (std::vector<std::string>{"Not all data read from stream.",
                                             "Error decrypting sting."}));
  auto has = [&](const std::string& where) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const TDocProblem& p) { return p.where == where; });
  };
  EXPECT_TRUE(has("PROJECT0/DATA"));        // bytes left over
  EXPECT_TRUE(has("PROJECT0/NODE0/DATA"));  // the cipher's message
  EXPECT_TRUE(has("PROJECT0/NODE1/DATA"));  // the short read
  // A missing project is noted at the root, before any name is on the path, so its place is the
  // empty string.
  EXPECT_TRUE(has(""));                     // PROJECT1 missing
  EXPECT_TRUE(has("PROJECT5"));             // beyond the project count
}

class ReaderDepthTest : public ReaderTest {
 protected:
  // P with a chain of `depth` items along NODE0, then a sibling NODE1 under P.
  void SaveChain(int depth) {
    // The level of an item equals the number of NODE0 parts in its path. Each item counts one
    // child except the last, so the chain is consistent and only its depth can make the read
    // Damaged.
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("P"));
    d.Stream("PROJECT0/DATA", Txt("P") + I32(2));
    std::string path = "PROJECT0";
    for (int level = 1; level <= depth; ++level) {
      path += "/NODE0";
      d.Stream(path + "/DATA", Item(Numbered("L", level), level < depth ? 1 : 0, {}));
    }
    d.Stream("PROJECT0/NODE1/DATA", Item("sibling", 0, {}));
    ASSERT_TRUE(d.Save("doc.nvd"));
  }
};

// Items down to the deepest level are read; below it they are left out with one message,
// and the rest of the tree is read all the same.
TEST_F(ReaderDepthTest, ReadsDownToTheLimitAndCutsBelowIt) {
  // Exactly at the limit nothing is cut; one level and five levels below it must both give a
  // single message.
  for (const int depth : {kMaxNodeLevel, kMaxNodeLevel + 1, kMaxNodeLevel + 5}) {
    SCOPED_TRACE(depth);
    SaveChain(depth);
    box.Clear();

    const TLoadResult result = Load();

    const bool cut = depth > kMaxNodeLevel;
    EXPECT_EQ(result, cut ? TLoadResult::Damaged : TLoadResult::Loaded);
    ASSERT_EQ(tree.Count(), 1);
    // The same in all three rounds: the cut drops what lies below the limit and keeps the item on
    // it.
    EXPECT_EQ(testing::ChainDepth(tree.Child(0)), kMaxNodeLevel);
    ASSERT_EQ(tree.Child(0)->Count(), 2);
    // The sibling is read after the chain, so finding it shows that the cut ends only that branch
    // and not the walk.
    EXPECT_EQ(tree.Child(0)->Child(1)->Caption(), "sibling");
    ASSERT_EQ(box.shown().size(), cut ? 1u : 0u);
    if (cut) {
      EXPECT_EQ(box.shown()[0].kind, TMsgKind::Error);
    }
  }
}

}  // namespace
}  // namespace nv
