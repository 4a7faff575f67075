#include "document/open/TDocumentOpen.h"

#include <gtest/gtest.h>

#include "document/io/DamagedDocuments.h"
#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocWriter.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv {
namespace {

using testing::I32;
using testing::Item;
using testing::TRawDoc;
using testing::Txt;

constexpr char kRight[] =
    "s\xE9"
    "cret";
constexpr char kAccentDiffers[] =
    "s\xE8"
    "cret";

class DocumentOpenTest : public ::testing::Test, public testing::TDocIoFixture {
 protected:
  TSummaryInformation summary;
  std::vector<TDocProblem> problems;
  std::optional<std::string> typed;
  int asked = 0;
  TOpenContext open{tree,
                    encryption,
                    blowfish,
                    box,
                    progress,
                    summary,
                    [this] {
                      ++asked;
                      return typed;
                    },
                    &problems};

  TOpenOutcome Open() {
    box.Clear();
    problems.clear();
    return OpenDocumentFile("doc.nvd", open);
  }
  // Enciphers under the right pass phrase, whatever the state of the fixture.
  std::string Enc(std::string_view text) {
    TEncryptionState key;
    key.chkEncrypt = true;
    key.fPassword = kRight;
    return EncryptString(blowfish, key, box, text);
  }
  // A document encrypted under kRight with one project "Work" and one item.
  TRawDoc Encrypted(std::string password) {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("TRUE")).Stream("PASSWORD", std::move(password));
    d.Stream("PROJECTS", I32(1) + Txt("Work"));
    d.Stream("PROJECT0/DATA", Txt(Enc("Work")) + I32(1));
    d.Stream("PROJECT0/NODE0/DATA", Item("Plan", 0, {Enc("page\r\n")}));
    return d;
  }
  std::string Digest() { return Txt(DigestPassPhrase(kRight)); }
};

TEST_F(DocumentOpenTest, ReadsAPlainDocumentAndItsPropertiesWithoutWriting) {
  TDocTree original;
  original.AddItemNode("Plan", original.AddProjectNode("Work"),
                       std::make_unique<TPage>(std::vector<std::string>{"x"}));
  TEncryptionState plain;
  TDocIoContext write{original, plain, blowfish, box, progress, {}, nullptr};
  ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", plain, box));
  ASSERT_TRUE(SaveResources(write, "doc.nvd"));
  summary.SetTitle("left from the document before");
  const std::vector<uint8_t> before = fs->Contents("doc.nvd");

  const TOpenOutcome r = Open();

  EXPECT_EQ(r.status, TOpenStatus::Loaded);
  EXPECT_TRUE(r.Named());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(testing::Dump(tree), "0 'Work' -\n1 'Plan' [x\r\n]\n");
  EXPECT_FALSE(encryption.chkEncrypt);
  // No summary stream: empty properties in memory, and the file stays byte for byte.
  EXPECT_EQ(summary.Title(), "");
  EXPECT_EQ(fs->Contents("doc.nvd"), before);
  EXPECT_TRUE(box.shown().empty());
  EXPECT_TRUE(problems.empty());
}

// The whole acceptance rule: the digest, then the decipher check, and damage to either.
TEST_F(DocumentOpenTest, JudgesThePassPhrase) {
  std::string flipped = DigestPassPhrase(kRight);
  flipped[5] = static_cast<char>(flipped[5] ^ 0x01);
  std::string damagedCaption = Enc("Work");
  damagedCaption[2] = damagedCaption[2] == 'A' ? 'B' : 'A';
  TRawDoc captionDamaged = Encrypted(Digest());
  captionDamaged.Stream("PROJECT0/DATA", Txt(damagedCaption) + I32(1));
  struct Case {
    const char* name;
    TRawDoc doc;
    std::optional<std::string> typed;
    TOpenStatus status;
    TPassPhraseVerdict verdict;
    const char* message;  // the start of the outcome's message
    bool treeRead;
  };
  const Case cases[] = {
      {"the right pass phrase", Encrypted(Digest()), kRight, TOpenStatus::Loaded,
       TPassPhraseVerdict::Accepted, "", true},
      {"a wrong one", Encrypted(Digest()), std::string("wrong"), TOpenStatus::Refused,
       TPassPhraseVerdict::Refused, "Incorrect pass phrase entered.", false},
      {"an empty one", Encrypted(Digest()), std::string(), TOpenStatus::Refused,
       TPassPhraseVerdict::Refused, "Incorrect pass phrase entered.", false},
      {"cancelled", Encrypted(Digest()), std::nullopt, TOpenStatus::Cancelled,
       TPassPhraseVerdict::Accepted, "", false},
      {"an accented letter differs", Encrypted(Digest()), kAccentDiffers, TOpenStatus::Damaged,
       TPassPhraseVerdict::DoubtfulKey, "The pass phrase matches the document's check value", true},
      {"the one caption is damaged", captionDamaged, kRight, TOpenStatus::Damaged,
       TPassPhraseVerdict::DoubtfulKey, "The pass phrase matches the document's check value", true},
      {"a check value that is no digest", Encrypted(Txt("12AB")), kRight, TOpenStatus::Damaged,
       TPassPhraseVerdict::CheckValueDamaged, "The document's pass-phrase check value is damaged",
       true},
      {"a check value cut short", Encrypted(I32(32) + "0123"), kRight, TOpenStatus::Damaged,
       TPassPhraseVerdict::CheckValueDamaged, "The document's pass-phrase check value is damaged",
       true},
      {"a flipped bit in the check value", Encrypted(Txt(flipped)), kRight, TOpenStatus::Damaged,
       TPassPhraseVerdict::CheckValueDamaged, "The document's pass-phrase check value is damaged",
       true},
      {"a flipped bit and a wrong pass phrase", Encrypted(Txt(flipped)), std::string("wrong"),
       TOpenStatus::Refused, TPassPhraseVerdict::Refused, "Incorrect pass phrase entered.", false},
      {"a damaged check value and a wrong pass phrase", Encrypted(Txt("12AB")),
       std::string("wrong"), TOpenStatus::Refused, TPassPhraseVerdict::CheckValueUnusable,
       "The document's pass-phrase check value is damaged, and", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.ClearTree();  // the document read last holds its file open
    ASSERT_TRUE(c.doc.Save("doc.nvd"));
    typed = c.typed;
    asked = 0;

    const TOpenOutcome r = Open();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_TRUE(r.encrypted);
    EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << r.message;
    EXPECT_EQ(r.Named(), c.status == TOpenStatus::Loaded);
    EXPECT_EQ(tree.Count() > 0, c.treeRead);
    if (!r.message.empty()) {
      ASSERT_FALSE(box.shown().empty());
      EXPECT_EQ(box.shown().back().text, r.message);
    }
    // The state the window takes over: the key only when the tree was read under it.
    EXPECT_EQ(encryption.chkEncrypt, c.treeRead || c.status == TOpenStatus::Cancelled);
    EXPECT_EQ(encryption.fPassword, c.treeRead ? *c.typed : std::string());
    if (c.status == TOpenStatus::Loaded) {
      EXPECT_EQ(testing::Dump(tree), "0 'Work' -\n1 'Plan' [page\r\n]\n");
    }
  }
}

// Every damaged file opens unnamed, with the damage warning, and names each problem: also what
// an empty tree would hide (projects the reader cannot reach, a check value without its flag).
TEST_F(DocumentOpenTest, ADamagedDocumentOpensUnnamedWithItsProblems) {
  for (testing::TDamagedDocument& c : testing::DamagedDocuments()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.doc.Save("doc.nvd"));

    const TOpenOutcome r = Open();

    EXPECT_EQ(r.status, TOpenStatus::Damaged);
    EXPECT_FALSE(r.Named());
    EXPECT_EQ(testing::Dump(tree), c.tree);
    EXPECT_EQ(r.message,
              "doc.nvd is damaged: parts of it could not be read.\r\nWhat could be "
              "read is shown without a file name: save it under a new name; the file "
              "stays as it is.");
    EXPECT_EQ(box.shown().back().kind, TMsgKind::Warning);
    std::string lines;
    for (const TDocProblem& p : problems) {
      lines += (p.where.empty() ? std::string("file") : p.where) + ": " + p.text + "\n";
    }
    for (std::string expected : c.problems) {
      if (expected.rfind("\\x05", 0) == 0) expected.replace(0, 4, "\x05");
      EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
    }
  }
}

TEST_F(DocumentOpenTest, AFileThatIsNoDocumentLoadsNothing) {
  fs->Put("doc.nvd", {'n', 'o', 't', 'e', 's'});
  tree.AddProjectNode("left from before");
  summary.SetAuthor("left from before");

  const TOpenOutcome r = Open();

  EXPECT_EQ(r.status, TOpenStatus::NotLoaded);
  EXPECT_EQ(r.message, "doc.nvd is not a Norvane document (not a compound file).");
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(summary.Author(), "");
}

// A document read without its key keeps its enciphered texts and asks for nothing.
TEST_F(DocumentOpenTest, ReadsWithoutTheKeyWhenAskedTo) {
  ASSERT_TRUE(Encrypted(Digest()).Save("doc.nvd"));
  open.decipher = false;

  const TOpenOutcome r = Open();

  EXPECT_EQ(r.status, TOpenStatus::Loaded);
  EXPECT_TRUE(r.encrypted);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(encryption.chkEncrypt);
  ASSERT_EQ(tree.Count(), 1);
  EXPECT_EQ(tree.Child(0)->Caption(), Enc("Work"));
}

// A load that its progress sink stops leaves an empty document that names nothing.
TEST_F(DocumentOpenTest, ALoadThatIsStoppedKeepsNothing) {
  class TStopAfter final : public TProgress {
   public:
    explicit TStopAfter(int steps) : fLeft(steps) {}
    void SetMax(int) override {}
    void SetPosition(int) override {}
    bool KeepGoing() override { return fLeft-- > 0; }

   private:
    int fLeft;
  };
  TRawDoc d = Encrypted(Digest());
  d.Stream("PROJECT0/DATA", Txt(Enc("Work")) + I32(3));
  for (int i = 0; i < 3; ++i) {
    d.Stream("PROJECT0/NODE" + std::to_string(i) + "/DATA", Item("n", 0, {Enc("page")}));
  }
  ASSERT_TRUE(d.Save("doc.nvd"));
  // Each item is one step; three steps read the whole tree.
  for (const auto& [steps, status] :
       {std::pair{0, TOpenStatus::Cancelled}, std::pair{2, TOpenStatus::Cancelled},
        std::pair{3, TOpenStatus::Loaded}}) {
    SCOPED_TRACE(steps);
    tree.ClearTree();
    TStopAfter stop(steps);
    TOpenContext context{tree,
                         encryption,
                         blowfish,
                         box,
                         stop,
                         summary,
                         [] { return std::optional<std::string>(kRight); },
                         &problems};

    const TOpenOutcome r = OpenDocumentFile("doc.nvd", context);

    EXPECT_EQ(r.status, status);
    const bool loaded = status == TOpenStatus::Loaded;
    EXPECT_EQ(r.Named(), loaded);
    EXPECT_EQ(tree.TotalCount(), loaded ? 4 : 0);
    EXPECT_EQ(encryption.chkEncrypt, loaded);
    EXPECT_EQ(encryption.fPassword, loaded ? kRight : "");
    EXPECT_EQ(r.pages != nullptr, loaded);
  }
}

// Pages read when needed: what the open leaves in the file, what a save copies as stored, and
// a page that proves damaged only when it is read.
class DeferredPagesTest : public DocumentOpenTest {
 protected:
  std::vector<std::vector<TDocProblem>> damaged;

  void SetUp() override {
    open.pagesDamaged = [this](const std::vector<TDocProblem>& p) { damaged.push_back(p); };
  }
  // Work with Plan (a page under kRight), then items whose page strings are no cipher text.
  TRawDoc WithBrokenPages(int broken) {
    TRawDoc d = Encrypted(Digest());
    d.Stream("PROJECTS", I32(1) + Txt("Work"));
    d.Stream("PROJECT0/DATA", Txt(Enc("Work")) + I32(1 + broken));
    for (int i = 1; i <= broken; ++i) {
      d.Stream("PROJECT0/NODE" + std::to_string(i) + "/DATA",
               Item("Broken", 0, {"no cipher text"}));
    }
    return d;
  }
  TOpenOutcome OpenRight() {
    typed = kRight;
    return Open();
  }
  const TPage& Page(int item) const { return *tree.Child(0)->Child(item)->Page(); }
  bool Save(const std::string& path, TEncryptionState state) {
    TDocIoContext io{tree, state, blowfish, box, progress, {}, &problems};
    return StoreEncryptionFlag(path, state, box) && SaveResources(io, path);
  }
};

TEST_F(DeferredPagesTest, APageIsReadWhenFirstAskedForAndDamageIsToldThen) {
  ASSERT_TRUE(WithBrokenPages(2).Save("doc.nvd"));

  const TOpenOutcome r = OpenRight();

  ASSERT_EQ(r.status, TOpenStatus::Loaded);
  EXPECT_TRUE(problems.empty());
  for (int i = 0; i < 3; ++i) EXPECT_NE(Page(i).Store(), nullptr) << i;
  EXPECT_EQ(Page(0).Lines(), std::vector<std::string>{"page\r\n"});
  EXPECT_EQ(Page(0).Store(), nullptr);
  // A page replaced as a whole is never read, so its damage never shows.
  tree.Child(0)->Child(1)->Page()->SetText("new");
  EXPECT_TRUE(damaged.empty());

  EXPECT_EQ(Page(2).Text(), "\r\n");
  ASSERT_EQ(damaged.size(), 1u);
  ASSERT_EQ(damaged[0].size(), 1u);
  EXPECT_EQ(damaged[0][0].where, "PROJECT0/NODE2/DATA");
  EXPECT_EQ(damaged[0][0].text, "Error decrypting sting.");
  EXPECT_EQ(Page(2).Text(), "\r\n");
  EXPECT_EQ(damaged.size(), 1u);  // read once
}

// Pages are found again by where their nodes are, in any order of reading, and their damage
// names each one's element path, however deep.
TEST_F(DeferredPagesTest, PagesReadInAnyOrderAreFoundAndNamedByTheirPlace) {
  TRawDoc d = Encrypted(Digest());
  d.Stream("PROJECTS", I32(2) + Txt("Work") + Txt("Home"));
  d.Stream("PROJECT0/DATA", Txt(Enc("Work")) + I32(1));
  d.Stream("PROJECT0/NODE0/DATA", Item("Plan", 1, {Enc("plan")}));
  d.Stream("PROJECT0/NODE0/NODE0/DATA", Item("Deep", 0, {"no cipher text"}));
  d.Stream("PROJECT1/DATA", Txt(Enc("Home")) + I32(2));
  d.Stream("PROJECT1/NODE0/DATA", Item("List", 0, {Enc("list")}));
  d.Stream("PROJECT1/NODE1/DATA", Item("Broken", 0, {"no cipher text"}));
  ASSERT_TRUE(d.Save("doc.nvd"));
  ASSERT_EQ(OpenRight().status, TOpenStatus::Loaded);
  const TDocNode* plan = tree.Child(0)->Child(0);
  const TDocNode* home = tree.Child(1);

  EXPECT_EQ(home->Child(1)->Page()->Text(), "\r\n");
  EXPECT_EQ(plan->Child(0)->Page()->Text(), "\r\n");
  EXPECT_EQ(home->Child(0)->Page()->Lines(), std::vector<std::string>{"list"});
  EXPECT_EQ(plan->Page()->Lines(), std::vector<std::string>{"plan"});

  std::vector<std::string> where;
  for (const std::vector<TDocProblem>& page : damaged) {
    for (const TDocProblem& p : page) where.push_back(p.where + ": " + p.text);
  }
  EXPECT_EQ(where, (std::vector<std::string>{
                       "PROJECT1/NODE1/DATA: Error decrypting sting.",
                       "PROJECT0/NODE0/NODE0/DATA: Error decrypting sting.",
                   }));
}

// A file read for a document is checked as far as it is read: a page whose sectors run on into
// another page's is found damaged when it is read, and the tree and the other pages are read.
TEST_F(DeferredPagesTest, APageWhoseChainRunsIntoAnothersIsDamagedWhenRead) {
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("Work"));
  d.Stream("PROJECT0/DATA", Txt("Work") + I32(2));
  d.Stream("PROJECT0/NODE0/DATA", Item("One", 0, {std::string(9000, 'a')}));
  d.Stream("PROJECT0/NODE1/DATA", Item("Two", 0, {std::string(9000, 'b')}));
  ASSERT_TRUE(d.Save("doc.nvd"));
  std::vector<uint8_t> bytes = fs->Contents("doc.nvd");
  cfb::testing::TRawFile raw{bytes};
  uint32_t one = 0, two = 0;  // the pages' first sectors, told by their captions
  for (uint32_t i = 0; i < raw.EntryCount(); ++i) {
    if (raw.Name(i) != u"DATA" || cfb::Get32(raw.At(i, cfb::dirent::kSize)) < 4096) continue;
    const uint32_t start = cfb::Get32(raw.At(i, cfb::dirent::kStart));
    (bytes[raw.Sector(start) + 4] == 'O' ? one : two) = start;
  }
  ASSERT_TRUE(one != 0 && two != 0);
  uint32_t fifth = two;
  for (int k = 0; k < 4; ++k) fifth = raw.Fat(fifth);
  raw.SetFat(fifth, raw.Fat(raw.Fat(one)));  // on into One's third sector
  fs->Put("doc.nvd", bytes);

  ASSERT_EQ(Open().status, TOpenStatus::Loaded);
  EXPECT_EQ(tree.Child(0)->Child(1)->Caption(), "Two");
  EXPECT_EQ(Page(0).Lines(), std::vector<std::string>{std::string(9000, 'a')});
  EXPECT_TRUE(damaged.empty());
  EXPECT_TRUE(Page(1).Lines().empty());
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0][0].where, "PROJECT0/NODE1/DATA");
  EXPECT_EQ(damaged[0][0].text.rfind("the page cannot be read: ", 0), 0u) << damaged[0][0].text;
  EXPECT_NE(damaged[0][0].text.find("damaged"), std::string::npos) << damaged[0][0].text;
}

TEST_F(DeferredPagesTest, ASaveUnderTheSameKeyCopiesUnreadPagesAsStored) {
  ASSERT_TRUE(WithBrokenPages(1).Save("doc.nvd"));
  ASSERT_EQ(OpenRight().status, TOpenStatus::Loaded);
  const TEncryptionState opened = encryption;

  ASSERT_TRUE(Save("copy.nvd", opened));

  for (const char* data : {"PROJECT0/NODE0/DATA", "PROJECT0/NODE1/DATA"}) {
    EXPECT_EQ(testing::StreamBytes("copy.nvd", data), testing::StreamBytes("doc.nvd", data))
        << data;
  }
  // Neither was deciphered: the broken one is kept as it was, and nothing was told.
  EXPECT_NE(Page(0).Store(), nullptr);
  EXPECT_NE(Page(1).Store(), nullptr);
  EXPECT_TRUE(damaged.empty());
  EXPECT_TRUE(problems.empty());

  // Under another key each page is deciphered to be enciphered again; the broken one cannot
  // be, and the save says that it is not complete.
  TEncryptionState other;
  other.chkEncrypt = true;
  other.fPassword = "other";
  EXPECT_FALSE(Save("other.nvd", other));
  EXPECT_EQ(testing::StreamBytes("other.nvd", "PROJECT0/NODE0/DATA"),
            Item("Plan", 0, {EncryptString(blowfish, other, box, "page\r\n")}));
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0][0].where, "PROJECT0/NODE1/DATA");
}

TEST_F(DeferredPagesTest, AFileThatCannotBeReadAnyMoreMakesTheSaveFail) {
  auto faulty = std::make_shared<cfb::TFaultyFileFactory>(fs, cfb::TFaultPlan{});
  cfb::TScopedByteStoreFactory installedFaulty(faulty);
  // A page larger than the blocks read at open, so that its bytes come from the file later.
  const std::string big(600 * 1024, 'x');
  TRawDoc d;
  d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("Work"));
  d.Stream("PROJECT0/DATA", Txt("Work") + I32(1));
  d.Stream("PROJECT0/NODE0/DATA", Item("Big", 0, {big}));
  ASSERT_TRUE(d.Save("doc.nvd"));
  ASSERT_EQ(Open().status, TOpenStatus::Loaded);
  for (const auto& store : faulty->Stores()) store->DropUnflushed();  // every read fails now

  EXPECT_FALSE(Save("copy.nvd", TEncryptionState()));
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0][0].where, "PROJECT0/NODE0/DATA");
  EXPECT_EQ(damaged[0][0].text.rfind("the page cannot be read: ", 0), 0u) << damaged[0][0].text;
  EXPECT_TRUE(Page(0).Lines().empty());  // what could be read: nothing
  EXPECT_EQ(damaged.size(), 2u);
}

}  // namespace
}  // namespace nv
