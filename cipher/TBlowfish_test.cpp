#include "cipher/TBlowfish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Our own reading of the printable encoding: 6-bit groups, most significant first, written
// with the XXencoding alphabet, no padding characters.
std::string XxEncode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string bits;
  for (unsigned char b : bytes) {
    for (int i = 7; i >= 0; --i) bits += ((b >> i) & 1) ? '1' : '0';
  }
  while (bits.size() % 6 != 0) bits += '0';
  std::string out;
  for (size_t i = 0; i < bits.size(); i += 6)
    out += kAlphabet[std::stoi(bits.substr(i, 6), nullptr, 2)];
  return out;
}

std::string Encrypt(TBlowfish& bf, std::string_view plain) {
  std::string out;
  EXPECT_EQ(bf.EncryptText(plain, out), TBlowfish::kOk);
  return out;
}

std::string Decrypt(TBlowfish& bf, std::string_view cipher) {
  std::string out;
  EXPECT_EQ(bf.DecryptText(cipher, out), TBlowfish::kOk);
  return out;
}

// A cipher keyed with `key` in `mode`, raw bytes, with `iv` loaded.
void Prepare(TBlowfish& bf, std::string_view key, TCipherMode mode,
             TStringMode sm = TStringMode::smNormal, std::string_view iv = "") {
  ASSERT_EQ(bf.SetKey(key), TBlowfish::kOk);
  bf.SetCipherMode(mode);
  bf.SetStringMode(sm);
  bf.SetInitVector(iv);
}

// Eric Young's ECB vectors for 16-round Blowfish, as published (key, clear, cipher).
struct EcbVector {
  const char* key;
  const char* clear;
  const char* cipher;
};
constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// ECB: the first output block is the published cipher block (the second is the padding), and
// deciphering the output gives the clear block back, so D of the published block is right too.
TEST(BlowfishVectors, EcbVariableKeys) {
  for (const auto& v : kEcbVectors) {
    SCOPED_TRACE(v.key);
    TBlowfish bf;
    Prepare(bf, Unhex(v.key), TCipherMode::ECB);
    const std::string out = Encrypt(bf, Unhex(v.clear));
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(Hex(out.substr(0, 8)), v.cipher);
    EXPECT_EQ(Hex(Decrypt(bf, out)), v.clear);
  }
}

// The set-key vectors: prefixes of one 24-byte key, one clear block.
TEST(BlowfishVectors, SetKeyLengths) {
  constexpr const char* kCipher[24] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  const std::string key = Unhex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  TBlowfish bf;  // one instance re-keyed each time: no state of an earlier key may survive
  bf.SetStringMode(TStringMode::smNormal);
  for (size_t n = 1; n <= 24; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(bf.SetKey(key.substr(0, n)), TBlowfish::kOk);
    EXPECT_EQ(Hex(Encrypt(bf, Unhex("FEDCBA9876543210")).substr(0, 8)), kCipher[n - 1]);
  }
}

// The chaining example. The published CBC text is zero-filled to 32 bytes; our padding adds a
// block after it. CFB64 and OFB64 are stream modes, so the first 29 output bytes must agree.
TEST(BlowfishVectors, ChainingModes) {
  const std::string key = Unhex("0123456789ABCDEFF0E1D2C3B4A59687");
  const std::string iv = Unhex("FEDCBA9876543210");
  const std::string data = Unhex("37363534333231204E6F77206973207468652074696D6520666F722000");
  ASSERT_EQ(data.size(), 29u);
  struct Case {
    TCipherMode mode;
    std::string plain;
    const char* cipher;
  };
  const Case cases[] = {
      {TCipherMode::CBC, data + std::string(3, '\0'),
       "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
      {TCipherMode::CFB, data, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
      {TCipherMode::OFB, data, "E73214A2822139CA62B343CC5B65587310DD908D0C241B2263C2CF80DA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TBlowfish bf;
    Prepare(bf, key, c.mode, TStringMode::smNormal, iv);
    const std::string out = Encrypt(bf, c.plain);
    const std::string expected = c.cipher;
    EXPECT_EQ(Hex(out).substr(0, expected.size()), expected);
    bf.SetInitVector(iv);
    EXPECT_EQ(Decrypt(bf, out), c.plain);
  }
}

TEST(Blowfish, OutputLengthsFollowThePadding) {
  struct Case {
    size_t plain, bytes, chars;
  };
  const Case cases[] = {{0, 8, 11},  {1, 8, 11},   {7, 8, 11},
                        {8, 16, 22}, {17, 24, 32}, {200, 208, 278}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    TBlowfish bf;
    Prepare(bf, "key", TCipherMode::CBC, TStringMode::smNormal, "iv");
    EXPECT_EQ(Encrypt(bf, std::string(c.plain, 'x')).size(), c.bytes);
    bf.SetStringMode(TStringMode::smEncode);
    EXPECT_EQ(Encrypt(bf, std::string(c.plain, 'x')).size(), c.chars);
  }
}

// The padding is n bytes of value n, so a whole block of 8s follows an 8-byte text.
TEST(Blowfish, PaddingBytesAreTheirCount) {
  TBlowfish bf;
  Prepare(bf, "key", TCipherMode::ECB);
  const std::string padded = Encrypt(bf, "abcde");
  EXPECT_EQ(padded, Encrypt(bf, std::string("abcde\3\3\3", 8)).substr(0, 8));
  const std::string whole = Encrypt(bf, "12345678");
  EXPECT_EQ(whole.substr(8), Encrypt(bf, std::string(8, '\x08')).substr(0, 8));
}

TEST(Blowfish, RoundTripsInEveryMode) {
  const std::vector<std::string> texts = {
      "",
      std::string(1, '\0'),
      std::string("zero\0inside\0", 12),
      "ends in one\x01",
      "ends in eight\x08",
      std::string("exactly8"),
      std::string(7, '\x07'),
      std::string(8, '\x08'),
      std::string(300, '\xFF'),
      "\x80\x81\xFE text with high bytes \x05\x05\x05\x05\x05",
  };
  for (TCipherMode mode :
       {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    for (TStringMode sm : {TStringMode::smEncode, TStringMode::smNormal}) {
      for (const auto& text : texts) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " sm "
                                        << static_cast<int>(sm) << " text " << Hex(text));
        TBlowfish bf;
        Prepare(bf, "pass phrase", mode, sm, "Qmbr Zetlow");
        const std::string cipher = Encrypt(bf, text);
        bf.SetInitVector("Qmbr Zetlow");
        EXPECT_EQ(Decrypt(bf, cipher), text);
      }
    }
  }
}

// smEncode is the printable encoding of exactly the smNormal bytes.
TEST(Blowfish, EncodedFormIsXxEncodingOfTheRawBytes) {
  for (size_t n : {0, 1, 2, 3, 5, 15, 16, 40}) {
    SCOPED_TRACE(n);
    const std::string text(n, 'q');
    TBlowfish bf;
    Prepare(bf, "k", TCipherMode::CBC, TStringMode::smNormal, "v");
    const std::string raw = Encrypt(bf, text);
    bf.SetInitVector("v");
    bf.SetStringMode(TStringMode::smEncode);
    const std::string encoded = Encrypt(bf, text);
    EXPECT_EQ(encoded, XxEncode(raw));
    EXPECT_EQ(encoded.find_first_not_of(
                  "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
  }
}

// Deciphering the encoded form: characters outside the alphabet count as value 0 and keep
// their place; bits left over after the last whole byte are dropped.
TEST(Blowfish, DecodingRules) {
  TBlowfish bf;
  Prepare(bf, "k", TCipherMode::ECB, TStringMode::smEncode);
  const std::string encoded = Encrypt(bf, "sixteen bytes!!!");  // 24 bytes, 32 characters
  ASSERT_EQ(encoded.size(), 32u);

  std::string zero = encoded;
  zero[5] = '+';  // the alphabet's value 0
  for (char other : {'\n', '\r', ' ', '=', '\0', '\x80'}) {
    SCOPED_TRACE(static_cast<int>(other));
    std::string broken = encoded;
    broken[5] = other;
    EXPECT_EQ(Decrypt(bf, broken), Decrypt(bf, zero));
  }
  if (encoded[5] != '+') {
    EXPECT_NE(Decrypt(bf, zero), "sixteen bytes!!!");
  }

  // A line break inserted (not replacing) shifts everything after it: no longer whole blocks.
  std::string inserted = encoded;
  inserted.insert(10, "\r\n");
  std::string out = "kept";
  EXPECT_EQ(bf.DecryptText(inserted, out), TBlowfish::kBadCipherText);
  EXPECT_EQ(out, "kept");

  // 11 characters carry 66 bits: the last character's two low bits are not part of any byte.
  const std::string one = Encrypt(bf, "short");
  ASSERT_EQ(one.size(), 11u);
  std::string lowBits = one;
  const std::string alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  lowBits[10] = alphabet[alphabet.find(one[10]) ^ 3];
  EXPECT_EQ(Decrypt(bf, lowBits), "short");
}

// The last deciphered byte p says how much to strip: p bytes when 1 <= p <= 8, else one byte.
// The bytes before the last one are not examined.
TEST(Blowfish, UnpaddingLooksOnlyAtTheLastByte) {
  struct Case {
    std::string block;
    std::string plain;
  };
  const Case cases[] = {
      {std::string("abcdefg\0", 8), "abcdefg"},
      {"abcdefg\x09", "abcdefg"},
      {"abcdefg\xFF", "abcdefg"},
      {"abcdeQQ\x03", "abcde"},
      {"abcdefg\x01", "abcdefg"},
      {"\x08"
       "bcdefg\x08",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.block));
    TBlowfish bf;
    Prepare(bf, "k", TCipherMode::ECB);
    const std::string oneBlock = Encrypt(bf, c.block).substr(0, 8);
    EXPECT_EQ(Decrypt(bf, oneBlock), c.plain);
  }
}

// Input that EncryptText never produces: nothing to decipher, or a partial block.
TEST(Blowfish, DecryptRefusesInputThatIsNotWholeBlocks) {
  struct Case {
    TStringMode sm;
    std::string input;
  };
  const Case cases[] = {
      {TStringMode::smNormal, ""},
      {TStringMode::smNormal, "1234567"},
      {TStringMode::smNormal, "123456789"},
      {TStringMode::smNormal, std::string(15, 'x')},
      {TStringMode::smEncode, ""},
      {TStringMode::smEncode, "A"},             // 0 bytes
      {TStringMode::smEncode, "ABCDEFGHIJ"},    // 7 bytes
      {TStringMode::smEncode, "ABCDEFGHIJKL"},  // 9 bytes
  };
  for (TCipherMode mode :
       {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " '" << c.input << "'");
      TBlowfish bf;
      Prepare(bf, "k", mode, c.sm, "iv");
      std::string out = "unchanged";
      EXPECT_EQ(bf.DecryptText(c.input, out), TBlowfish::kBadCipherText);
      EXPECT_EQ(out, "unchanged");
      // The register is untouched: a real text still deciphers from the vector.
      bf.SetStringMode(TStringMode::smNormal);
      TBlowfish ref;
      Prepare(ref, "k", mode, TStringMode::smNormal, "iv");
      const std::string cipher = Encrypt(ref, "a real text");
      EXPECT_EQ(Decrypt(bf, cipher), "a real text");
    }
  }
}

TEST(Blowfish, ResultCodesBeforeKeyAndVector) {
  TBlowfish bf;
  EXPECT_EQ(bf.CipherMode(), TCipherMode::ECB);
  EXPECT_EQ(bf.StringMode(), TStringMode::smEncode);
  std::string out = "unchanged";
  EXPECT_EQ(bf.EncryptText("text", out), TBlowfish::kNoKey);
  EXPECT_EQ(bf.DecryptText("ABCDEFGHIJK", out), TBlowfish::kNoKey);
  EXPECT_EQ(out, "unchanged");

  ASSERT_EQ(bf.SetKey("key"), TBlowfish::kOk);
  for (TCipherMode mode : {TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    bf.SetCipherMode(mode);
    EXPECT_EQ(bf.EncryptText("text", out), TBlowfish::kNoInitVector);
    EXPECT_EQ(bf.DecryptText("ABCDEFGHIJK", out), TBlowfish::kNoInitVector);
    EXPECT_EQ(out, "unchanged");
  }
  bf.SetCipherMode(TCipherMode::ECB);
  EXPECT_EQ(bf.EncryptText("text", out), TBlowfish::kOk);
  EXPECT_EQ(out.size(), 11u);
  // No key at all outranks a missing vector.
  TBlowfish fresh;
  fresh.SetCipherMode(TCipherMode::CBC);
  EXPECT_EQ(fresh.EncryptText("text", out), TBlowfish::kNoKey);
}

TEST(Blowfish, EmptyKeyIsRefusedAndTheOldKeyStays) {
  TBlowfish bf;
  Prepare(bf, "first key", TCipherMode::ECB);
  const std::string before = Encrypt(bf, "text");
  EXPECT_EQ(bf.SetKey(""), TBlowfish::kEmptyKey);
  EXPECT_EQ(Encrypt(bf, "text"), before);

  TBlowfish none;
  EXPECT_EQ(none.SetKey(""), TBlowfish::kEmptyKey);
  std::string out = "unchanged";
  EXPECT_EQ(none.EncryptText("text", out), TBlowfish::kNoKey);
  EXPECT_EQ(out, "unchanged");
}

// Only the first 72 key bytes count, and every byte up to the 72nd does.
TEST(Blowfish, KeyLengthRules) {
  std::string key100;
  for (int i = 0; i < 100; ++i) key100 += static_cast<char>('A' + i % 50);
  auto cipherUnder = [](std::string_view key) {
    TBlowfish bf;
    Prepare(bf, key, TCipherMode::ECB);
    return Encrypt(bf, "the same text");
  };
  EXPECT_EQ(cipherUnder(key100), cipherUnder(key100.substr(0, 72)));
  EXPECT_NE(cipherUnder(key100.substr(0, 72)), cipherUnder(key100.substr(0, 71)));
  std::string last = key100.substr(0, 72);
  last[71] ^= 1;
  EXPECT_NE(cipherUnder(last), cipherUnder(key100.substr(0, 72)));
  EXPECT_NE(cipherUnder(key100.substr(0, 56)), cipherUnder(key100.substr(0, 57)));
  // Zero bytes are key bytes like any other.
  EXPECT_NE(cipherUnder(std::string("a\0", 2)), cipherUnder("a"));
}

// Re-keying one instance gives what a fresh instance gives, whatever keys came before,
// including a key repeated after another one and a key repeated straight away.
TEST(Blowfish, RekeyingMatchesAFreshInstance) {
  const std::vector<std::string> keys = {"alpha",
                                         "beta",
                                         "alpha",
                                         "alpha",
                                         std::string("a\0", 2),
                                         "a",
                                         "beta",
                                         std::string(72, 'z'),
                                         std::string(73, 'z'),
                                         "alpha"};
  TBlowfish reused;
  for (const auto& key : keys) {
    SCOPED_TRACE(Hex(key));
    Prepare(reused, key, TCipherMode::CBC, TStringMode::smEncode, "Qmbr Zetlow");
    TBlowfish fresh;
    Prepare(fresh, key, TCipherMode::CBC, TStringMode::smEncode, "Qmbr Zetlow");
    EXPECT_EQ(Encrypt(reused, "some page text"), Encrypt(fresh, "some page text"));
  }
}

// SetKey leaves the feedback register alone: a new key mid-chain continues from it.
TEST(Blowfish, SetKeyKeepsTheRegister) {
  TBlowfish a;
  Prepare(a, "one", TCipherMode::CBC, TStringMode::smNormal, "iv");
  const std::string first = Encrypt(a, "first text");
  ASSERT_EQ(a.SetKey("two"), TBlowfish::kOk);
  const std::string second = Encrypt(a, "second");

  TBlowfish b;
  Prepare(b, "two", TCipherMode::CBC, TStringMode::smNormal, first.substr(first.size() - 8));
  EXPECT_EQ(Encrypt(b, "second"), second);
}

TEST(Blowfish, InitVectorFolding) {
  auto cipherWithIv = [](std::string_view iv) {
    TBlowfish bf;
    Prepare(bf, "k", TCipherMode::CBC, TStringMode::smNormal, iv);
    return Encrypt(bf, "text");
  };
  std::string folded = "ABCDEFGH";
  folded[0] ^= 'I';
  EXPECT_EQ(cipherWithIv("ABCDEFGHI"), cipherWithIv(folded));
  EXPECT_EQ(cipherWithIv(""), cipherWithIv(std::string(8, '\0')));
  EXPECT_EQ(cipherWithIv("AB"), cipherWithIv(std::string("AB\0\0\0\0\0\0", 8)));
  EXPECT_EQ(cipherWithIv("ABCDEFGHABCDEFGH"), cipherWithIv(""));
  EXPECT_NE(cipherWithIv("ABCDEFGH"), cipherWithIv(""));
  // A new vector replaces the old one rather than folding into it.
  TBlowfish bf;
  Prepare(bf, "k", TCipherMode::CBC, TStringMode::smNormal, "something else");
  bf.SetInitVector("ABCDEFGH");
  EXPECT_EQ(Encrypt(bf, "text"), cipherWithIv("ABCDEFGH"));
}

// The register runs on from one text into the next in the chaining modes; ECB has none.
TEST(Blowfish, RegisterCarriesFromTextToText) {
  for (TCipherMode mode : {TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TBlowfish enc;
    Prepare(enc, "key", mode, TStringMode::smNormal, "Qmbr Zetlow");
    const std::string first = Encrypt(enc, "the first text");
    const std::string second = Encrypt(enc, "the second text, which is longer");

    TBlowfish dec;
    Prepare(dec, "key", mode, TStringMode::smNormal, "Qmbr Zetlow");
    EXPECT_EQ(Decrypt(dec, first), "the first text");
    EXPECT_EQ(Decrypt(dec, second), "the second text, which is longer");

    // Started from the vector instead, the second text comes out differently.
    TBlowfish restarted;
    Prepare(restarted, "key", mode, TStringMode::smNormal, "Qmbr Zetlow");
    EXPECT_NE(Encrypt(restarted, "the second text, which is longer"), second);
  }
  TBlowfish ecb;
  Prepare(ecb, "key", TCipherMode::ECB);
  EXPECT_EQ(Encrypt(ecb, "same"), Encrypt(ecb, "same"));
}

// CBC: deciphering the second text alone from a fresh vector spoils only its first block.
TEST(Blowfish, CbcSecondTextAloneLosesOnlyItsFirstBlock) {
  TBlowfish enc;
  Prepare(enc, "key", TCipherMode::CBC, TStringMode::smEncode, "Qmbr Zetlow");
  Encrypt(enc, "the first text");
  const std::string second = Encrypt(enc, "0123456789abcdefXYZ");

  TBlowfish dec;
  Prepare(dec, "key", TCipherMode::CBC, TStringMode::smEncode, "Qmbr Zetlow");
  const std::string out = Decrypt(dec, second);
  ASSERT_EQ(out.size(), 19u);
  EXPECT_NE(out.substr(0, 8), "01234567");
  EXPECT_EQ(out.substr(8), "89abcdefXYZ");
}

// CBC and CFB carry the last cipher block: the same as starting from it as the vector.
TEST(Blowfish, CarriedRegisterIsTheLastCipherBlock) {
  for (TCipherMode mode : {TCipherMode::CBC, TCipherMode::CFB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TBlowfish chained;
    Prepare(chained, "key", mode, TStringMode::smNormal, "iv");
    const std::string first = Encrypt(chained, "first");
    const std::string second = Encrypt(chained, "second");
    TBlowfish fromBlock;
    Prepare(fromBlock, "key", mode, TStringMode::smNormal, first.substr(first.size() - 8));
    EXPECT_EQ(Encrypt(fromBlock, "second"), second);
  }
}

// The two directions of CFB and OFB use the encipherment; a wrong key gives the result 0.
TEST(Blowfish, WrongKeyGivesMeaninglessTextWithoutAnError) {
  for (TCipherMode mode :
       {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    TBlowfish enc;
    Prepare(enc, "right", mode, TStringMode::smEncode, "iv");
    const std::string cipher = Encrypt(enc, "a secret page of text");
    TBlowfish dec;
    Prepare(dec, "wrong", mode, TStringMode::smEncode, "iv");
    std::string out;
    EXPECT_EQ(dec.DecryptText(cipher, out), TBlowfish::kOk);
    EXPECT_NE(out, "a secret page of text");
  }
}

// Input and output may be one string.
TEST(Blowfish, InPlaceUse) {
  TBlowfish bf;
  Prepare(bf, "k", TCipherMode::CBC, TStringMode::smEncode, "iv");
  std::string s = "text in place";
  ASSERT_EQ(bf.EncryptText(s, s), TBlowfish::kOk);
  bf.SetInitVector("iv");
  ASSERT_EQ(bf.DecryptText(s, s), TBlowfish::kOk);
  EXPECT_EQ(s, "text in place");
}

}  // namespace
}  // namespace nv
