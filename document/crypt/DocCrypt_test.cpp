#define OPENSSL_SUPPRESS_DEPRECATED
#include "document/crypt/DocCrypt.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <string>

#include "platform/msgbox/TScriptedMessageBox.h"

namespace nv {
namespace {

TEST(DigestPassPhrase, Rfc1321Suite) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(DigestPassPhrase(c.input), c.digest);
  }
}

// Bytes of 128 and above take no part in the digest; every other byte does, zero included,
// and letter case counts.
TEST(DigestPassPhrase, KeepsOnlyBytesBelow128) {
  EXPECT_EQ(DigestPassPhrase("\xE4"
                             "a\x80"
                             "b\xFF"
                             "c"),
            DigestPassPhrase("abc"));
  EXPECT_EQ(DigestPassPhrase("\xC3\xA9\xC3\xA8"), DigestPassPhrase(""));     // UTF-8 letters
  EXPECT_EQ(DigestPassPhrase("a\x7F"), "2773E0708C234766C8C46DBB2C2FF437");  // 0x7F is kept
  EXPECT_NE(DigestPassPhrase(std::string("a\0b", 3)), DigestPassPhrase("ab"));
  EXPECT_NE(DigestPassPhrase("Secret"), DigestPassPhrase("secret"));
}

// Our own reading of the printable encoding, for independent known answers.
std::string XxEncode(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
  return out;
}

// The document form of a text computed with OpenSSL: CBC from the folded "Qmbr Zetlow" under
// the pass phrase's bytes, our padding, then the printable encoding.
std::string OpenSslDocumentForm(const std::string& passPhrase, std::string text) {
  unsigned char ivec[8] = {};
  const std::string iv = "Qmbr Zetlow";
  for (size_t i = 0; i < iv.size(); ++i) ivec[i % 8] ^= static_cast<unsigned char>(iv[i]);
  const size_t pad = 8 - text.size() % 8;
  text.append(pad, static_cast<char>(pad));
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(passPhrase.size()),
             reinterpret_cast<const unsigned char*>(passPhrase.data()));
  std::string out(text.size(), '\0');
  BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(text.data()),
                 reinterpret_cast<unsigned char*>(out.data()), static_cast<long>(text.size()), &key,
                 ivec, BF_ENCRYPT);
  return XxEncode(out);
}

class DocCryptTest : public testing::Test {
 protected:
  TBlowfish fBlowfish;
  TEncryptionState fState;
  TScriptedMessageBox fMessages;
};

// Computed outside this code base: `openssl enc -bf-cbc` (standard padding, which is ours) with
// the 16 pass-phrase bytes as key and the folded vector 3D021572205A6574, then encoded by hand.
TEST_F(DocCryptTest, KnownAnswer) {
  fState.fPassword = "Tarrowby secret!";
  EXPECT_EQ(EncryptString(fBlowfish, fState, fMessages, "Caption of a secret project"),
            "ExDrws+EVEN9fFT8LVEniI9FJD5S-w3qLQ35uu3YQEk");
  EXPECT_TRUE(fMessages.shown().empty());
}

TEST_F(DocCryptTest, MatchesOpenSslForAssortedTextsAndPassPhrases) {
  const std::string passPhrases[] = {"p", "correct horse battery staple",
                                     "Gr\xFC\xDF"
                                     "e",
                                     std::string("with\0zero", 9), std::string(100, 'k')};
  const std::string texts[] = {"",
                               "Work",
                               "exactly8",
                               std::string("page\0with\0zeros\r\n", 17),
                               std::string(1000, '\xA7'),
                               "{\\rtf1\\ansi Plan\\par}\r\n"};
  for (const auto& pass : passPhrases) {
    for (const auto& text : texts) {
      SCOPED_TRACE(testing::Message()
                   << pass.size() << "-byte pass phrase, " << text.size() << "-byte text");
      fState.fPassword = pass;
      EXPECT_EQ(EncryptString(fBlowfish, fState, fMessages, text), OpenSslDocumentForm(pass, text));
    }
  }
  EXPECT_TRUE(fMessages.shown().empty());
}

// Every text starts from the same vector whatever the cipher was left doing.
TEST_F(DocCryptTest, EqualTextsGiveEqualFormsWhateverCameBefore) {
  fState.fPassword = "pass";
  const std::string first = EncryptString(fBlowfish, fState, fMessages, "the same page");
  EncryptString(fBlowfish, fState, fMessages, "something else in between");
  fBlowfish.SetCipherMode(TCipherMode::OFB);
  fBlowfish.SetStringMode(TStringMode::smNormal);
  fBlowfish.SetInitVector("elsewhere");
  fBlowfish.SetKey("another key");
  EXPECT_EQ(EncryptString(fBlowfish, fState, fMessages, "the same page"), first);
}

TEST_F(DocCryptTest, RoundTrip) {
  fState.fPassword = "pass phrase";
  for (const std::string& text : {std::string(""), std::string("x"), std::string("a\0b\x01\x08", 5),
                                  std::string(333, '\x03')}) {
    const std::string stored = EncryptString(fBlowfish, fState, fMessages, text);
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(DecryptString(fBlowfish, fState, fMessages, stored), text);
  }
  EXPECT_EQ(EncryptString(fBlowfish, fState, fMessages, "").size(), 11u);
  EXPECT_TRUE(fMessages.shown().empty());
}

// The empty text needs no cipher: no pass phrase is required and the cipher is left alone.
TEST_F(DocCryptTest, DecryptEmptyTextTouchesNothing) {
  fBlowfish.SetCipherMode(TCipherMode::OFB);
  fBlowfish.SetStringMode(TStringMode::smNormal);
  EXPECT_EQ(DecryptString(fBlowfish, fState, fMessages, ""), "");
  EXPECT_EQ(fBlowfish.CipherMode(), TCipherMode::OFB);
  EXPECT_EQ(fBlowfish.StringMode(), TStringMode::smNormal);
  EXPECT_TRUE(fMessages.shown().empty());
}

TEST_F(DocCryptTest, MissingPassPhraseIsAFailedCheck) {
  try {
    EncryptString(fBlowfish, fState, fMessages, "text");
    FAIL() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.CheckText(), "fPassword not set in function Encrypt String.");
    EXPECT_EQ(e.UnitName(), "DocStore");
    EXPECT_STREQ(e.what(), "fPassword not set in function Encrypt String. (DocStore)");
  }
  try {
    DecryptString(fBlowfish, fState, fMessages, "ABCDEFGHIJK");
    FAIL() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.CheckText(), "fPassword not set in function Decrypt String.");
    EXPECT_EQ(e.UnitName(), "DocStore");
  }
  EXPECT_TRUE(fMessages.shown().empty());
}

// Stored text that no encipherment produced (cut short, or not printable cipher at all) is
// reported and gives the empty text.
TEST_F(DocCryptTest, DamagedStoredTextIsReported) {
  fState.fPassword = "pass";
  const std::string stored = EncryptString(fBlowfish, fState, fMessages, "a page of notes");
  for (const std::string& damaged :
       {stored.substr(0, stored.size() - 3), std::string("plain text"), std::string("A")}) {
    SCOPED_TRACE(damaged);
    fMessages.Clear();
    EXPECT_EQ(DecryptString(fBlowfish, fState, fMessages, damaged), "");
    ASSERT_EQ(fMessages.shown().size(), 1u);
    EXPECT_EQ(fMessages.shown()[0].text, "Error decrypting sting.");
    EXPECT_EQ(fMessages.shown()[0].buttons, TMsgButtons::Ok);
  }
}

// Without an integrity check a wrong pass phrase deciphers to other bytes, silently.
TEST_F(DocCryptTest, WrongPassPhraseGivesOtherBytes) {
  fState.fPassword = "right";
  const std::string stored = EncryptString(fBlowfish, fState, fMessages, "a page of notes");
  fState.fPassword = "Right";
  EXPECT_NE(DecryptString(fBlowfish, fState, fMessages, stored), "a page of notes");
  EXPECT_TRUE(fMessages.shown().empty());
}

}  // namespace
}  // namespace nv
