#include "document/io/TDocWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"

namespace nv {
namespace {

using testing::ElementNames;
using testing::I32;
using testing::Numbered;
using testing::StreamBytes;
using testing::Txt;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class WriterTest : public ::testing::Test, public testing::TDocIoFixture {
 protected:
  // Creates the file with its flag as the save flows do, then writes the tree.
  bool Save(const std::string& path = "doc.nvd") {
    EXPECT_TRUE(StoreEncryptionFlag(path, encryption, box));
    return SaveResources(context, path);
  }
};

TEST_F(WriterTest, WritesTheExampleByteForByte) {
  TDocNode* work = tree.AddProjectNode("Work");
  tree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));

  ASSERT_TRUE(Save());

  EXPECT_EQ(Hex(StreamBytes("doc.nvd", "ENCRYPTED")), "05 00 00 00 46 41 4C 53 45");
  EXPECT_EQ(Hex(StreamBytes("doc.nvd", "PROJECTS")), "01 00 00 00 04 00 00 00 57 6F 72 6B");
  EXPECT_EQ(Hex(StreamBytes("doc.nvd", "PROJECT0/DATA")), "04 00 00 00 57 6F 72 6B 01 00 00 00");
  EXPECT_EQ(Hex(StreamBytes("doc.nvd", "PROJECT0/NODE0/DATA")),
            "04 00 00 00 50 6C 61 6E 00 00 00 00 01 00 00 00 03 00 00 00 78 0D 0A");
  // Nothing else is stored.
  EXPECT_EQ(Sorted(ElementNames("doc.nvd", "")),
            (std::vector<std::string>{"ENCRYPTED", "PROJECT0", "PROJECTS"}));
  EXPECT_EQ(Sorted(ElementNames("doc.nvd", "PROJECT0")),
            (std::vector<std::string>{"DATA", "NODE0"}));
  EXPECT_EQ(ElementNames("doc.nvd", "PROJECT0/NODE0"), (std::vector<std::string>{"DATA"}));
  EXPECT_TRUE(box.shown().empty());
  EXPECT_EQ(clearedCurrentPage, 1);
}

// Projects are numbered in tree order with items between them, numbering restarts under every
// storage, an item without a page is stored with count 0, and a page on a top-level node is
// never stored.
// A page read and saved again without a change keeps its stored bytes, however many cycles,
// whatever its strings hold, plain or enciphered; a changed page is stored as its text form.
TEST_F(WriterTest, AnUnchangedPageKeepsItsStoredBytesAcrossOpenAndSave) {
  using testing::Item;
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    if (encrypted) Encrypt("k\xE9y");
    auto page = [&](std::string text) { return encrypted ? Enc(text) : text; };
    const std::vector<std::vector<std::string>> pages = {{page("{\\rtf1 one}\r\n")},
                                                         {page("plain text\r\n")},
                                                         {page("no line end")},
                                                         {page("")},
                                                         {page("a"), page(""), page("c\r\n")}};
    testing::TRawDoc d;
    d.Stream("ENCRYPTED", Txt(encrypted ? "TRUE" : "FALSE"));
    d.Stream("PROJECTS", I32(1) + Txt("P"));
    d.Stream("PROJECT0/DATA", Txt(page("P")) + I32(static_cast<int32_t>(pages.size())));
    for (size_t i = 0; i < pages.size(); ++i) {
      d.Stream(Numbered("PROJECT0/NODE", static_cast<int64_t>(i)) + "/DATA",
               Item(Numbered("item", static_cast<int64_t>(i)), 0, pages[i]));
    }
    ASSERT_TRUE(d.Save("stored.nvd"));
    std::string from = "stored.nvd";
    for (int cycle = 0; cycle < 3; ++cycle) {
      ASSERT_EQ(LoadResources(context, from), TLoadResult::Loaded);
      ASSERT_TRUE(Save("again.nvd"));
      for (size_t i = 0; i < pages.size(); ++i) {
        const std::string data = Numbered("PROJECT0/NODE", static_cast<int64_t>(i)) + "/DATA";
        EXPECT_EQ(Hex(StreamBytes("again.nvd", data)), Hex(StreamBytes("stored.nvd", data)))
            << "cycle " << cycle << ", " << data;
      }
      fs->Put("read.nvd", fs->Contents("again.nvd"));
      from = "read.nvd";
    }
    tree.Child(0)->Child(0)->Page()->SetText("{\\rtf1 changed}");
    ASSERT_TRUE(Save("changed.nvd"));
    EXPECT_EQ(StreamBytes("changed.nvd", "PROJECT0/NODE0/DATA"),
              Item("item0", 0, {page("{\\rtf1 changed}\r\n")}));
  }
}

TEST_F(WriterTest, NamesEveryStorageByItsIndexUnderItsParent) {
  TDocNode* a = tree.AddProjectNode("A");
  TDocNode* a0 = tree.AddItemNode("a0", a, std::make_unique<TPage>());
  tree.AddItemNode("a1", a, nullptr);
  testing::AddChain(tree, a0, 3);  // a0 / L2 / L3 / L4
  TDocNode* b =
      tree.AppendNode(nullptr, "B", std::make_unique<TPage>(std::vector<std::string>{"lost"}));
  tree.AddItemNode("b0", b, std::make_unique<TPage>());

  ASSERT_TRUE(Save());

  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECTS"), I32(2) + Txt("A") + Txt("B"));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/DATA"), Txt("A") + I32(2));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE0/DATA"), Txt("a0") + I32(1) + I32(1) + Txt(""));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE1/DATA"), Txt("a1") + I32(0) + I32(0));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE0/NODE0/NODE0/NODE0/DATA"),
            Txt("L4") + I32(0) + I32(1) + Txt(""));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT1/DATA"), Txt("B") + I32(1));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT1/NODE0/DATA"), Txt("b0") + I32(0) + I32(1) + Txt(""));
}

TEST_F(WriterTest, EnciphersProjectCaptionsAndPagesOnly) {
  Encrypt("pass phrase");
  TDocNode* p = tree.AddProjectNode("Secret project");
  tree.AddItemNode("Item one", p, std::make_unique<TPage>(std::vector<std::string>{"same"}));
  tree.AddItemNode("Item two", p, std::make_unique<TPage>(std::vector<std::string>{"same"}));

  ASSERT_TRUE(Save());

  EXPECT_EQ(StreamBytes("doc.nvd", "ENCRYPTED"), Txt("TRUE"));
  EXPECT_EQ(StreamBytes("doc.nvd", "PASSWORD"), Txt(DigestPassPhrase("pass phrase")));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECTS"), I32(1) + Txt("Secret project"));
  const std::string caption = Enc("Secret project");
  ASSERT_FALSE(caption.empty());
  EXPECT_NE(caption, "Secret project");
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/DATA"), Txt(caption) + I32(2));
  // Equal pages give equal enciphered texts; item captions stay in the clear.
  const std::string page = Enc("same\r\n");
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE0/DATA"),
            Txt("Item one") + I32(0) + I32(1) + Txt(page));
  EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE1/DATA"),
            Txt("Item two") + I32(0) + I32(1) + Txt(page));
}

TEST_F(WriterTest, EmptyTreeLeavesTheFileAsTheFlagLeftIt) {
  ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", encryption, box));
  const std::vector<uint8_t> before = fs->Contents("doc.nvd");

  EXPECT_TRUE(SaveResources(context, "doc.nvd"));

  EXPECT_EQ(fs->Contents("doc.nvd"), before);
  EXPECT_EQ(ElementNames("doc.nvd", ""), (std::vector<std::string>{"ENCRYPTED"}));
  EXPECT_TRUE(progress.fMax.empty());
  EXPECT_TRUE(progress.fPositions.empty());
  EXPECT_EQ(clearedCurrentPage, 0);
}

// The bar runs over every node twice, each pass ending at 0.
TEST_F(WriterTest, StepsTheProgressBarTwiceOverAllNodes) {
  TDocNode* a = tree.AddProjectNode("A");
  tree.AddItemNode("a0", a, std::make_unique<TPage>());
  tree.AddItemNode("a1", a, std::make_unique<TPage>());
  tree.AddProjectNode("B");

  ASSERT_TRUE(Save());

  EXPECT_EQ(progress.fMax, std::vector<int>{4});
  EXPECT_EQ(progress.fPositions, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
}

TEST_F(WriterTest, ReportsAFileThatCannotBeOpened) {
  tree.AddProjectNode("A");

  EXPECT_FALSE(SaveResources(context, "missing.nvd"));

  ASSERT_EQ(box.shown().size(), 1u);
  EXPECT_EQ(box.shown()[0].kind, TMsgKind::Error);
  EXPECT_EQ(box.shown()[0].buttons, TMsgButtons::Ok);
  EXPECT_EQ(box.shown()[0].text, "Error opening Storage File in Procedure SaveResources.");
  EXPECT_FALSE(fs->Exists("missing.nvd"));
  EXPECT_EQ(clearedCurrentPage, 0);
}

// Whatever write fails (a caption, a count, a page, the directory at the final flush), the
// caller is told that the tree was not written completely.
TEST_F(WriterTest, AnyFailedWriteMakesTheSaveIncomplete) {
  TDocNode* a = tree.AddProjectNode("A");
  for (int i = 0; i < 5; ++i) {
    TDocNode* item =
        tree.AddItemNode(Numbered("item", i), a,
                         std::make_unique<TPage>(std::vector<std::string>{std::string(3000, 'p')}));
    tree.AddItemNode("child", item, nullptr);
  }
  tree.AddProjectNode("B");
  ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", encryption, box));
  const std::vector<uint8_t> flagged = fs->Contents("doc.nvd");

  // Count the writes of a save that succeeds.
  int64_t writes = 0;
  {
    auto faulty = std::make_shared<cfb::TFaultyFileFactory>(fs, cfb::TFaultPlan{});
    cfb::TScopedByteStoreFactory use(faulty);
    ASSERT_TRUE(SaveResources(context, "doc.nvd"));
    writes = faulty->Writes();
  }
  ASSERT_GT(writes, 0);

  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE(Numbered("failing write ", n));
    fs->Put("doc.nvd", flagged);
    cfb::TFaultPlan plan;
    plan.failWriteNumber = n;
    auto faulty = std::make_shared<cfb::TFaultyFileFactory>(fs, plan);
    cfb::TScopedByteStoreFactory use(faulty);
    EXPECT_FALSE(SaveResources(context, "doc.nvd"));
  }

  fs->Put("doc.nvd", flagged);
  cfb::TFaultPlan plan;
  plan.failFlush = true;
  cfb::TScopedByteStoreFactory use(std::make_shared<cfb::TFaultyFileFactory>(fs, plan));
  EXPECT_FALSE(SaveResources(context, "doc.nvd"));
}

// A page that cannot be written is reported by the stream write and leaves the save incomplete.
TEST_F(WriterTest, AFailedPageWriteIsReported) {
  TDocNode* a = tree.AddProjectNode("A");
  tree.AddItemNode("big", a,
                   std::make_unique<TPage>(std::vector<std::string>{std::string(200000, 'p')}));
  tree.AddItemNode("after", a, nullptr);
  ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", encryption, box));

  // Room for the small values, not for the big page.
  cfb::TFaultPlan plan;
  plan.failAfterBytes = 20000;
  {
    cfb::TScopedByteStoreFactory use(std::make_shared<cfb::TFaultyFileFactory>(fs, plan));
    EXPECT_FALSE(SaveResources(context, "doc.nvd"));
  }
  EXPECT_NE(std::find(box.texts().begin(), box.texts().end(), "Not all data saved to stream"),
            box.texts().end());
}

class WriterDepthTest : public WriterTest {};

// Items down to the deepest level are stored; deeper ones are left out with one message, the
// item at the deepest level is stored without children, and the save is incomplete.
TEST_F(WriterDepthTest, StoresDownToTheLimitAndCutsBelowIt) {
  struct Case {
    int depth;  // levels of items below the project
    bool complete;
  };
  for (const Case c : {Case{kMaxNodeLevel, true}, Case{kMaxNodeLevel + 1, false}}) {
    SCOPED_TRACE(c.depth);
    tree.ClearTree();
    box.Clear();
    TDocNode* p = tree.AddProjectNode("P");
    testing::AddChain(tree, p, c.depth);
    tree.AddItemNode("sibling", p, nullptr);

    EXPECT_EQ(Save(), c.complete);

    const size_t messages = c.complete ? 0 : 1;
    ASSERT_EQ(box.shown().size(), messages);
    if (!c.complete) {
      EXPECT_EQ(box.shown()[0].kind, TMsgKind::Error);
    }

    std::string deepest = "PROJECT0";
    for (int i = 0; i < kMaxNodeLevel; ++i) deepest += "/NODE0";
    EXPECT_EQ(StreamBytes("doc.nvd", deepest + "/DATA"),
              Txt(Numbered("L", kMaxNodeLevel)) + I32(0) + I32(1) + Txt(""));
    EXPECT_EQ(ElementNames("doc.nvd", deepest), std::vector<std::string>{"DATA"});
    EXPECT_EQ(StreamBytes("doc.nvd", "PROJECT0/NODE1/DATA"), Txt("sibling") + I32(0) + I32(0));

    // What was stored reads back whole.
    TDocTree back;
    TDocIoContext readContext{back, encryption, blowfish, box, progress, {}, nullptr};
    box.Clear();
    EXPECT_EQ(LoadResources(readContext, "doc.nvd"), TLoadResult::Loaded);
    EXPECT_EQ(testing::ChainDepth(back.Child(0)), kMaxNodeLevel);
    EXPECT_EQ(back.Child(0)->Count(), 2);
    EXPECT_TRUE(box.shown().empty());
  }
}

}  // namespace
}  // namespace nv
