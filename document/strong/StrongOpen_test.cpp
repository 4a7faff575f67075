// The shared open flow on strong documents: the pass phrase unwraps the key, the sealed image is
// read as an ordinary document, and every refusal leaves nothing read.
#include <gtest/gtest.h>

#include "document/io/DocIoTestSupport.h"
#include "document/open/TDocumentOpen.h"
#include "document/strong/StrongDocument.h"

namespace nv {
namespace {

constexpr char kPassPhrase[] = "strong open";
constexpr char kFile[] = "doc.nvd";

// The constructor writes the document from a tree of its own, so what a test finds in the
// fixture's `tree` after Open was not put there by the writing.
class StrongOpen : public ::testing::Test, public testing::TDocIoFixture {
 protected:
  StrongOpen() {
    TDocTree original;
    TDocNode* work = original.AddProjectNode("Work");
    original.AddItemNode("Plan", work,
                         std::make_unique<TPage>(std::vector<std::string>{"{\\rtf1 plan}"}));
    TSummaryInformation properties;
    properties.SetTitle("Strong title");
    TEncryptionState unused;
    TDocIoContext io{original, unused, blowfish, box, progress, {}, nullptr};
    // This local hides the member `key`, which stays empty until an open fills it. 1 and 8192 are
    // the lowest costs libsodium takes for Argon2id, which keeps the derivations short.
    const auto key = TStrongKey::Create(kPassPhrase, {1, 8192});
    EXPECT_EQ(WriteStrongDocument(kFile, io, &properties, *key), "");
    // The comparison is with a tree that has been written and read once, because a round trip can
    // change the page text, such as by adding a line end.
    expected = testing::DumpAfterRoundTrip(original);
  }

  // Clears only the messages and problems; `tree`, `key` and `asked` carry over from one open to
  // the next.
  TOpenOutcome Open() {
    box.Clear();
    problems.clear();
    return OpenDocumentFile(kFile, open);
  }

  std::string expected;
  TSummaryInformation summary;
  std::vector<TDocProblem> problems;
  std::optional<std::string> typed = kPassPhrase;
  std::optional<TStrongKey> key;
  int asked = 0;
  // Declared after the members it refers to, so that they exist when it is built. The prompt reads
  // `typed` at the time of the call, which lets a test change the answer between opens.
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
                    &problems,
                    true,
                    &key};
};

TEST_F(StrongOpen, TheRightPassPhraseReadsTreePropertiesAndKeepsTheKey) {
  const TOpenOutcome r = Open();
  EXPECT_EQ(r.status, TOpenStatus::Loaded) << r.message;
  EXPECT_TRUE(r.strong);
  EXPECT_TRUE(r.encrypted);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(testing::Dump(tree), expected);
  EXPECT_EQ(summary.Title(), "Strong title");
  EXPECT_TRUE(encryption.chkEncrypt);
  EXPECT_EQ(encryption.fPassword, kPassPhrase);
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->WrappedUnder(kPassPhrase));
  EXPECT_TRUE(problems.empty());
}

// The cases share one file and the damage stays in it, so the damaged case has to come last.
TEST_F(StrongOpen, RefusalsCancelAndDamageReadNothing) {
  struct TCase {
    const char* what;
    std::optional<std::string> typed;
    bool damage;
    TOpenStatus status;
    const char* says;
  };
  // The wrong phrase has the right length and differs in its last letter. An empty `says` is found
  // at position 0 of any message, so the cancelled case asks nothing of the text.
  for (const TCase& c :
       {TCase{"wrong", std::string("strong opem"), false, TOpenStatus::Refused,
              "Incorrect pass phrase entered."},
        TCase{"cancelled", std::nullopt, false, TOpenStatus::Cancelled, ""},
        TCase{"damaged", std::string(kPassPhrase), true, TOpenStatus::NotLoaded, "damaged"}}) {
    if (c.damage) {
      StoragePtr root;
      ASSERT_EQ(StgOpenStorage(kFile, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
      StreamPtr sealed;
      ASSERT_EQ(root->OpenStream(u"SEALED", STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &sealed), S_OK);
      // The byte is turned over, not overwritten: the sealed bytes are random, and could
      // already hold any given value.
      char byte = 0;
      ASSERT_EQ(sealed->Seek(100, STREAM_SEEK_SET, nullptr), S_OK);
      ASSERT_EQ(sealed->Read(&byte, 1, nullptr), S_OK);
      byte = static_cast<char>(~byte);
      // The read has moved the position to 101; without this second seek the write would change
      // the next byte instead.
      ASSERT_EQ(sealed->Seek(100, STREAM_SEEK_SET, nullptr), S_OK);
      ASSERT_EQ(sealed->Write(&byte, 1, nullptr), S_OK);
      // The stream goes before the commit and the root at the end of the block, since storage held
      // with exclusive sharing would stand in the way of the open below.
      sealed.reset();
      ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    typed = c.typed;
    // With a node already there, a count of 0 shows that the open emptied the tree, not that it
    // was empty all along.
    tree.AddProjectNode("left from before");
    const TOpenOutcome r = Open();
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(r.strong) << c.what;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.what << ": " << r.message;
    EXPECT_EQ(tree.Count(), 0) << c.what;
    EXPECT_FALSE(key) << c.what;
    if (c.status != TOpenStatus::Cancelled) {
      EXPECT_TRUE(encryption.fPassword.empty()) << c.what;
    }
  }
}

TEST_F(StrongOpen, WithoutDecipheringNothingIsReadAndNothingIsAsked) {
  // The document is still reported as strong, so telling its kind does not depend on the pass
  // phrase.
  open.decipher = false;
  const TOpenOutcome r = Open();
  EXPECT_EQ(r.status, TOpenStatus::Loaded);
  EXPECT_TRUE(r.strong);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(tree.Count(), 0);
}

}  // namespace
}  // namespace nv
