// nvd on documents with the strong encryption: import writes one, and tree, check, export and
// info read it as they read any document; a wrong pass phrase and damage are told apart.
#include <gtest/gtest.h>

#include "document/strong/StrongDocument.h"
#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using testing::ReadFile;
using testing::RunIn;
using testing::TScratch;

// Runs nvd commands end to end on a strongly encrypted document and on a plain twin imported from
// the same notes, so that the plain one gives the expected output. SetUp builds both afresh for
// each test, and a failed assertion there keeps the test body from running. The tests then compare
// the output of the two, open the strong one with a pass phrase one letter off, and flip a bit in
// a copy. The scratch directory must stay declared before the paths, since their initialisers call
// it.
class StrongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.Write("notes/Work/plan.txt", "Harbour wall survey");
    scratch.Write("notes/Home/list.txt", "Lindqvist parcel");
    passFile = scratch.Write("pass", "strong pass phrase\n");
    wrongFile = scratch.Write("wrong", "strong pass phrasf\n");
    ASSERT_EQ(RunIn({"import", scratch.Path("notes"), plain}).status, 0);
    const auto r = RunIn({"import", "--encrypt", "--strong", "--pass-phrase-file", passFile,
                          scratch.Path("notes"), strong});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  TScratch scratch;
  std::string plain = scratch.Path("plain.nvd");
  std::string strong = scratch.Path("strong.nvd");
  std::string passFile;
  std::string wrongFile;
};

TEST_F(StrongTest, ImportWritesAStrongDocumentThatTheCommandsReadWithItsPassPhrase) {
  EXPECT_TRUE(IsStrongDocument(strong));
  const std::string bytes = ReadFile(strong);
  // The first two words come from item text and the last two from a folder and a file name, so
  // names must be hidden as well as contents.
  for (const char* secret : {"Harbour", "Lindqvist", "Work", "plan"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  const auto plainTree = RunIn({"tree", plain});
  const auto tree = RunIn({"tree", "--pass-phrase-file", passFile, strong});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.out, plainTree.out);

  const auto check = RunIn({"check", "--pass-phrase-file", passFile, strong});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find(": sound, 2 projects, 2 items"), std::string::npos) << check.out;

  const std::string out = scratch.Path("out.txt");
  ASSERT_EQ(RunIn({"export", "--pass-phrase-file", passFile, strong, out}).status, 0);
  const std::string plainOut = scratch.Path("plain.txt");
  ASSERT_EQ(RunIn({"export", plain, plainOut}).status, 0);
  EXPECT_EQ(ReadFile(out), ReadFile(plainOut));

  // No pass phrase is given here, so info must report the encryption and succeed without one,
  // leaving out the project count.
  const auto info = RunIn({"info", strong});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Encrypted: yes, strong"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("Projects:"), std::string::npos) << info.out;
}

TEST_F(StrongTest, AWrongPassPhraseAndDamageAreToldApart) {
  const auto wrong = RunIn({"tree", "--pass-phrase-file", wrongFile, strong});
  EXPECT_EQ(wrong.status, kExitWrongPassPhrase);
  EXPECT_NE(wrong.err.find("Incorrect pass phrase entered."), std::string::npos) << wrong.err;

  std::string sealed;
  for (const std::string& element : testing::DumpCompoundFile(strong)) {
    // The prefix "SEALED=" is 7 characters long, so substr(7) keeps just the value.
    if (element.rfind("SEALED=", 0) == 0) sealed = element.substr(7);
  }
  // The slice taken below ends at offset 164, so more than 200 bytes leaves it whole and clear of
  // both ends.
  ASSERT_GT(sealed.size(), 200u);
  std::string bytes = ReadFile(strong);
  // A 64-byte slice is searched for rather than the whole value, as a compound file may scatter a
  // stream over separate sectors.
  const size_t at = bytes.find(sealed.substr(100, 64));
  ASSERT_NE(at, std::string::npos);
  // XOR with a nonzero mask is certain to change the byte, and the file keeps its length.
  bytes[at] ^= 0x10;
  scratch.Write("damaged.nvd", bytes);
  // The pass phrase is right this time, so the failure must be put down to damage.
  const auto check = RunIn({"check", "--pass-phrase-file", passFile, scratch.Path("damaged.nvd")});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find("damaged"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("Incorrect pass phrase"), std::string::npos) << check.out;
}

TEST_F(StrongTest, StrongNeedsEncrypt) {
  const auto r = RunIn({"import", "--strong", scratch.Path("notes"), scratch.Path("x.nvd")});
  EXPECT_EQ(r.status, kExitUsage);
  EXPECT_NE(r.err.find("--strong is for --encrypt"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace nv::nvd
