#include "document/crypt/PassPhraseCheck.h"

#include <gtest/gtest.h>

#include "document/io/DocIoTestSupport.h"

namespace nv {
namespace {

using testing::I32;
using testing::Txt;

class PassPhraseCheckTest : public ::testing::Test {
 protected:
  PassPhraseCheckTest() : fFiles(std::make_shared<cfb::TMemoryFileSystem>()), fScope(fFiles) {}

  // A document whose first project "Work" is enciphered under `passPhrase`.
  void Write(const std::string& passPhrase) {
    TEncryptionState key;
    key.chkEncrypt = true;
    key.fPassword = passPhrase;
    TScriptedMessageBox messages;
    const std::string caption = EncryptString(fBlowfish, key, messages, "Work");
    ASSERT_TRUE(testing::TRawDoc()
                    .Stream("PROJECTS", I32(1) + Txt("Work"))
                    .Storage("PROJECT0")
                    .Stream("PROJECT0/DATA", Txt(caption) + I32(0))
                    .Save("doc.nvd"));
  }

  TDecipherCheck Check(const std::string& passPhrase) {
    TEncryptionState state;
    state.chkEncrypt = true;
    state.fPassword = passPhrase;
    StoragePtr root;
    EXPECT_TRUE(Succeeded(StgOpenStorage("doc.nvd", STGM_READ | STGM_SHARE_EXCLUSIVE, &root)));
    return root ? CheckCaptionsDecipher(root, state, fBlowfish) : TDecipherCheck::NothingToCompare;
  }

  std::shared_ptr<cfb::TMemoryFileSystem> fFiles;
  cfb::TScopedByteStoreFactory fScope;
  TBlowfish fBlowfish;
};

TEST_F(PassPhraseCheckTest, TellsApartPassPhrasesThatShareTheirDigest) {
  // The two differ only in a byte above 127, which the digest leaves out.
  ASSERT_EQ(DigestPassPhrase("s\xE9"
                             "cret"),
            DigestPassPhrase("s\xE8"
                             "cret"));
  Write(
      "s\xE9"
      "cret");
  EXPECT_EQ(Check("s\xE9"
                  "cret"),
            TDecipherCheck::Deciphers);
  EXPECT_EQ(Check("s\xE8"
                  "cret"),
            TDecipherCheck::DoesNotDecipher);
}

// One damaged project caption must not lock the right pass phrase out of the whole document:
// any project whose caption deciphers to its clear copy tells the right key.
TEST_F(PassPhraseCheckTest, ADamagedFirstCaptionDoesNotRefuseTheRightPassPhrase) {
  const std::string right =
      "s\xE9"
      "cret";
  TEncryptionState key;
  key.chkEncrypt = true;
  key.fPassword = right;
  TScriptedMessageBox messages;
  std::string damaged = EncryptString(fBlowfish, key, messages, "Work");
  damaged[3] = damaged[3] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(
      testing::TRawDoc()
          .Stream("PROJECTS", I32(2) + Txt("Work") + Txt("Home"))
          .Stream("PROJECT0/DATA", Txt(damaged) + I32(0))
          .Stream("PROJECT1/DATA", Txt(EncryptString(fBlowfish, key, messages, "Home")) + I32(0))
          .Save("doc.nvd"));

  EXPECT_EQ(Check(right), TDecipherCheck::Deciphers);
  EXPECT_EQ(Check("s\xE8"
                  "cret"),
            TDecipherCheck::DoesNotDecipher);
}

TEST_F(PassPhraseCheckTest, PassesWhenThereIsNothingToCompare) {
  ASSERT_TRUE(testing::TRawDoc().Stream("ENCRYPTED", Txt("TRUE")).Save("doc.nvd"));
  EXPECT_EQ(Check("anything"), TDecipherCheck::NothingToCompare);
  ASSERT_TRUE(testing::TRawDoc().Stream("PROJECTS", I32(1) + Txt("Work")).Save("doc.nvd"));
  // PROJECT0 missing: the reader reports that.
  EXPECT_EQ(Check("anything"), TDecipherCheck::NothingToCompare);
}

}  // namespace
}  // namespace nv
