// Known answers from libsodium's own test suite, run through our wrapper, and the properties that
// the document format relies on: every changed byte fails, and chunking does not change the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cipher/strong/Aead.h"
#include "cipher/strong/PassPhraseKdf.h"
#include "cipher/strong/SealedChunks.h"
#include "cipher/strong/TSecretBytes.h"

namespace nv::strong {
namespace {

// Reads two digits per byte; an odd digit at the end is ignored.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    // High half first: 0x3f gives '3' and then 'f'.
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// RandomBytes initialises libsodium itself, so a test can start with this call.
std::array<uint8_t, kKeyBytes> RandomKey() {
  std::array<uint8_t, kKeyBytes> key;
  RandomBytes(key.data(), key.size());
  return key;
}

// The values wrap after 255, so byte 256 is 0 again; longer texts repeat with that period.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> out(size);
  std::iota(out.begin(), out.end(), uint8_t{0});
  return out;
}

// libsodium's vector for XChaCha20-Poly1305 (test/default/aead_xchacha20poly1305).
struct TAeadVector {
  std::vector<uint8_t> key =
      FromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  std::vector<uint8_t> nonce = FromHex("07000000404142434445464748494a4b4c4d4e4f50515253");
  std::vector<uint8_t> ad = FromHex("50515253c0c1c2c3c4c5c6c7");
  std::vector<uint8_t> plain = Bytes(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.");
  std::vector<uint8_t> sealed = FromHex(
      "f8ebea4875044066fc162a0604e171feecfb3d20425248563bcfd5a155dcc47b"
      "bda70b86e5ab9b55002bd1274c02db35321acd7af8b2e2d25015e136b7679458"
      "e9f43243bf719d639badb5feac03f80a19a96ef10cb1d15333a837b90946ba38"
      "54ee74da3f2585efc7e1e170e17e15e563e77601f4f85cafa8e5877614e143e6"
      "8420");
  // The views have a fixed extent, which a vector does not convert to by itself. The vector must
  // therefore hold at least that many bytes, here 32 for the key and 24 for the nonce.
  TKeyView Key() const { return TKeyView(key.data(), kKeyBytes); }
  TNonceView Nonce() const { return TNonceView(nonce.data(), kNonceBytes); }
};

TEST(Aead, SealsLibsodiumsVector) {
  const TAeadVector v;
  // 114 plain bytes and a 16-byte tag make 130. Checked first because the tests that open the
  // vector size their output from the plain text.
  ASSERT_EQ(v.sealed.size(), v.plain.size() + kTagBytes);
  EXPECT_EQ(AeadSeal(v.Key(), v.Nonce(), v.plain, v.ad), v.sealed);
}

TEST(Aead, OpensLibsodiumsVector) {
  const TAeadVector v;
  std::vector<uint8_t> plain(v.plain.size());
  ASSERT_TRUE(AeadOpen(v.Key(), v.Nonce(), v.sealed, v.ad, plain));
  EXPECT_EQ(plain, v.plain);
}

// Covers both parts of the sealed string: offsets 0 to 113 are cipher text, 114 to 129 the tag.
TEST(Aead, EveryFlippedByteFailsAndLeavesNoPlainText) {
  const TAeadVector v;
  for (size_t i = 0; i < v.sealed.size(); ++i) {
    std::vector<uint8_t> changed = v.sealed;
    changed[i] ^= 0x01;
    // Filled with 0xEE so that the zeros expected below can only have been written by AeadOpen. A
    // buffer that started as zeros would prove nothing.
    std::vector<uint8_t> plain(v.plain.size(), 0xEE);
    EXPECT_FALSE(AeadOpen(v.Key(), v.Nonce(), changed, v.ad, plain)) << "byte " << i;
    EXPECT_EQ(plain, std::vector<uint8_t>(v.plain.size(), 0)) << "byte " << i;
  }
}

TEST(Aead, WrongKeyNonceOrAdditionalDataFails) {
  const TAeadVector v;
  std::vector<uint8_t> plain(v.plain.size());
  std::vector<uint8_t> key = v.key;
  // Each of the three inputs gets the smallest kind of change: one bit in the last key byte, one
  // bit in the first nonce byte, and additional data shortened from 12 bytes to 11. The calls
  // below change one input at a time, so a failure points to that input.
  key[31] ^= 0x80;
  std::vector<uint8_t> nonce = v.nonce;
  nonce[0] ^= 0x01;
  std::vector<uint8_t> ad = v.ad;
  ad.pop_back();
  EXPECT_FALSE(AeadOpen(TKeyView(key.data(), kKeyBytes), v.Nonce(), v.sealed, v.ad, plain));
  EXPECT_FALSE(AeadOpen(v.Key(), TNonceView(nonce.data(), kNonceBytes), v.sealed, v.ad, plain));
  EXPECT_FALSE(AeadOpen(v.Key(), v.Nonce(), v.sealed, ad, plain));
  // 15 bytes cannot hold a tag, so this call is refused by the size test before libsodium is
  // asked. The output span is empty because no plain length matches.
  EXPECT_FALSE(AeadOpen(v.Key(), v.Nonce(), std::span(v.sealed).first(kTagBytes - 1), v.ad,
                        std::span<uint8_t>()));
}

// libsodium's Argon2id vectors (test/default/pwhash_argon2id, tv); the salt is the first
// 16 bytes of the listed salt. An empty answer is a refusal there.
struct TKdfVector {
  std::string passwordHex;
  // Must be 32 digits: the test copies all the decoded bytes into an array of 16.
  std::string saltHex;
  // In bytes, so expectedHex has twice as many digits: 310 for an output of 155.
  size_t outLength;
  TKdfParams params;
  std::string expectedHex;
};

// The costs of all four entries lie within what KdfParamsAcceptable allows, so each one reaches
// libsodium. The second is refused there for its output length: 5 bytes is below Argon2id's
// minimum of 16.
const TKdfVector kKdfVectors[] = {
    {"a347ae92bce9f80f6f595a4480fc9c2fe7e7d7148d371e9487d75f5c23008ffae065577a928febd9b1973a5a95"
     "073acdbeb6a030cfc0d79caa2dc5cd011cef02c08da232d76d52dfbca38ca8dcbd665b17d1665f7cf5fe59772e"
     "c909733b24de97d6f58d220b20c60d7c07ec1fd93c52c31020300c6c1facd77937a597c7a6",
     "5541fbc995d5c197ba290346d2c559de",
     155,
     {5, 7256678},
     "18acec5d6507739f203d1f5d9f1d862f7c2cdac4f19d2bdff64487e60d969e3ced615337b9eec6ac4461c6ca07"
     "f0939741e57c24d0005c7ea171a0ee1e7348249d135b38f222e4dad7b9a033ed83f5ca27277393e316582033c7"
     "4affe2566a2bea47f91f0fd9fe49ece7e1f79f3ad6e9b23e0277c8ecc4b313225748dd2a80f5679534a0700e24"
     "6a79a49b3f74eb89ec6205fe1eeb941c73b1fcf1"},
    {"027b6d8e8c8c474e9b69c7d9ed4f9971e8e1ce2f6ba95048414c3970f0f09b70e3b6c5ae05872b3d8678705b7d"
     "381829c351a5a9c88c233569b35d6b0b809df44b6451a9c273f1150e2ef8a0b5437eb701e373474cd44b97ef02"
     "48ebce2ca0400e1b53f3d86221eca3f18eb45b702b9172440f774a82cbf1f6f525df30a6e293c873cce69bb078"
     "ed1f0d31e7f9b8062409f37f19f8550aae",
     "eb2a3056a09ad2d7d7f975bcd707598f",
     5,
     {4, 1397645},
     ""},
    {"4a857e2ee8aa9b6056f2424e84d24a72473378906ee04a46cb05311502d5250b82ad86b83c8f20a23dbb74f6da"
     "60b0b6ecffd67134d45946ac8ebfb3064294bc097d43ced68642bfb8bbbdd0f50b30118f5e",
     "39d82eef32010b8b79cc5ba88ed539fb",
     190,
     {3, 1432947},
     "08d8cd330c57e1b4643241d05bb468ba4ee4e932cd0858816be9ef15360b27bbd06a87130ee92222be267a29b8"
     "1f5ae8fe8613324cfc4832dc49387fd0602f1c57b4d0f3855db94fb7e12eb05f9a484aed4a4307abf586cd3d55"
     "c809bc081541e00b682772fb2066504ff935b8ebc551a2083882f874bc0fae68e56848ae34c91097c3bf0cca8e"
     "75c0797eef3efde3f75e005815018db3cf7c109a812264c4de69dcb22322dbbcfa447f5b00ecd1b04a7be1569c"
     "8e556adb7bba48adf81d"},
    {"a14975c26c088755a8b715ff2528d647cd343987fcf4aa25e7194a8417fb2b4b3f7268da9f3182b4cfb22d138b"
     "2749d673a47ecc7525dd15a0a3c66046971784bb63d7eae24cc84f2631712075a10e10a96b0e0ee67c43e01c42"
     "3cb9c44e5371017e9c496956b632158da3fe12addecb88912e6759bc37f9af2f45af72c5cae3b179ffb676a697"
     "de6ebe45cd4c16d4a9d642d29ddc0186a0a48cb6cd62bfc3dd229d313b301560971e740e2cf1f99a9a090a5b28"
     "3f35475057e96d7064e2e0fc81984591068d55a3b4169f22cccb0745a2689407ea1901a0a766eb99",
     "3d968b2752b8838431165059319f3ff8",
     167,
     {3, 1784128},
     "4e702bc5f891df884c6ddaa243aa846ce3c087fe930fef0f36b3c2be34164ccc295db509254743f18f947159c8"
     "13bcd5dd8d94a3aec93bbe57605d1fad1aef1112687c3d4ef1cb329d21f1632f626818d766915d886e8d819e4b"
     "0b9c9307f4b6afc081e13b0cf31db382ff1bf05a16aac7af696336d75e99f82163e0f371e1d25c4add808e2156"
     "97ad3f779a51a462f8bf52610af21fc69dba6b072606f2dabca7d4ae1d91d919"},
};

// Goes through DeriveBytes because DeriveKey fixes the output at 32 bytes, while these vectors ask
// for 155, 5, 190 and 167.
TEST(PassPhraseKdf, DerivesLibsodiumsArgon2idVectors) {
  for (const TKdfVector& v : kKdfVectors) {
    const std::vector<uint8_t> password = FromHex(v.passwordHex);
    const std::vector<uint8_t> saltBytes = FromHex(v.saltHex);
    uint8_t salt[kSaltBytes];
    std::copy(saltBytes.begin(), saltBytes.end(), salt);
    std::vector<uint8_t> out(v.outLength, 0xEE);
    const bool derived =
        DeriveBytes({reinterpret_cast<const char*>(password.data()), password.size()}, salt,
                    v.params, out.data(), out.size());
    if (v.expectedHex.empty()) {
      EXPECT_FALSE(derived) << v.saltHex;
    } else {
      // Stops at the first failed derivation, since comparing its output would only add noise.
      ASSERT_TRUE(derived) << v.saltHex;
      EXPECT_EQ(ToHex(out.data(), out.size()), v.expectedHex);
    }
  }
}

TEST(PassPhraseKdf, KeyDependsOnPassPhraseAndSalt) {
  // The lowest costs that are accepted, 1 pass over 8192 bytes, keep the four derivations below
  // quick.
  const TKdfParams cheap{1, 8192};
  uint8_t salt[kSaltBytes] = {1, 2, 3};
  // Differs from `salt` in the third byte only; the remaining 13 bytes are zero in both.
  uint8_t otherSalt[kSaltBytes] = {1, 2, 4};
  // There is no default constructor, so the secrets start with size 0; DeriveKey replaces each
  // with a buffer of 32 bytes.
  TSecretBytes a(0), again(0), otherPass(0), otherSaltKey(0);
  ASSERT_TRUE(DeriveKey("correct horse", salt, cheap, a));
  // The same inputs must give the same key again, or a stored salt and costs could not reopen
  // anything.
  ASSERT_TRUE(DeriveKey("correct horse", salt, cheap, again));
  ASSERT_TRUE(DeriveKey("correct horsf", salt, cheap, otherPass));
  ASSERT_TRUE(DeriveKey("correct horse", otherSalt, cheap, otherSaltKey));
  ASSERT_EQ(a.size(), kKeyBytes);
  EXPECT_EQ(a.view(), again.view());
  EXPECT_NE(a.view(), otherPass.view());
  EXPECT_NE(a.view(), otherSaltKey.view());
}

TEST(PassPhraseKdf, RefusesCostsOutsideWhatAReaderAccepts) {
  uint8_t salt[kSaltBytes] = {};
  TSecretBytes key(0);
  // One step or more outside each bound in turn: 0 passes is below the minimum of 1, 33 is above
  // 32, 1024 bytes is below 8192, and the last is a single byte above 1 GiB. The other cost is
  // valid each time, so only the bound under test can cause the refusal.
  for (const TKdfParams params : {TKdfParams{0, 8192}, TKdfParams{33, 8192}, TKdfParams{1, 1024},
                                  TKdfParams{1, (uint64_t{1} << 30) + 1}}) {
    EXPECT_FALSE(KdfParamsAcceptable(params));
    EXPECT_FALSE(DeriveKey("x", salt, params, key));
  }
  // If the defaults ever rose above the reader's limits, new keys could not be derived, because
  // DeriveBytes applies the same check.
  EXPECT_TRUE(KdfParamsAcceptable(DefaultKdfParams()));
}

// Moving hands over the block and leaves the source with a null pointer and size 0, so the block
// is freed once.
TEST(SecretBytes, HoldsACopyAndMovesOut) {
  TSecretBytes secret = TSecretBytes::Copy("pass phrase");
  EXPECT_EQ(secret.view(), "pass phrase");
  TSecretBytes moved = std::move(secret);
  EXPECT_EQ(moved.view(), "pass phrase");
  EXPECT_EQ(secret.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is defined
  // An empty secret reports size 0 although it owns a block of one byte.
  EXPECT_EQ(TSecretBytes::Copy("").size(), 0u);
}

TEST(SealedChunks, SplitAndWholeSealingUnsealToTheSameText) {
  const auto key = RandomKey();
  // The fixed seed repeats the same cuts on each run; the key and the stream headers still differ.
  std::mt19937 random(7);
  for (uint32_t chunk : {1u, 7u, 64u, kDefaultChunkBytes}) {
    // Sizes around the chunk border, where the final chunk is empty, partly filled or exactly
    // full. For chunks of 7 they are 0, 1, 6, 7, 8 and 26; 7 bytes must still make one chunk, and
    // 8 make two.
    for (size_t size : {size_t{0}, size_t{1}, size_t{chunk} - 1, size_t{chunk}, size_t{chunk} + 1,
                        size_t{3} * chunk + 5}) {
      const std::vector<uint8_t> plain = Counting(size);
      const std::vector<uint8_t> whole = SealChunks(key, plain, chunk);

      TChunkSealer sealer(key, chunk);
      for (size_t at = 0; at < size;) {
        // Ranges from 0 to 2 * chunk + 2, so a piece may be empty or may span several chunks in
        // one Append. An empty piece leaves `at` where it is and the loop simply draws again.
        const size_t piece = std::min<size_t>(size - at, random() % (2 * chunk + 3));
        sealer.Append(std::span(plain).subspan(at, piece));
        at += piece;
      }
      const std::vector<uint8_t> split = sealer.Finish();

      // Only the lengths can be compared, because each sealer draws its own random stream header
      // and the bytes differ. For 26 bytes in chunks of 7 both are 28 + 26 + 4 * 17 = 122.
      EXPECT_EQ(split.size(), whole.size()) << chunk << "/" << size;
      for (const auto* sealed : {&whole, &split}) {
        TWipedBytes out;
        ASSERT_TRUE(UnsealChunks(key, *sealed, out)) << chunk << "/" << size;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin(), plain.end()));
      }
    }
  }
}

TEST(SealedChunks, EveryFlippedByteIsDamage) {
  const auto key = RandomKey();
  // Chunks of 16, 16 and 8 bytes: 28 + 40 + 3 * 17 = 119 bytes in all.
  const std::vector<uint8_t> sealed = SealChunks(key, Counting(40), 16);
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::vector<uint8_t> changed = sealed;
    // In byte 3 this turns the chunk size 16 into 536870928, which is out of range. In bytes 0 to
    // 2 the size stays in range (byte 0 gives 48), and the first chunk then fails its tag.
    changed[i] ^= 0x20;
    TWipedBytes out;
    EXPECT_FALSE(UnsealChunks(key, changed, out)) << "byte " << i;
    EXPECT_TRUE(out.empty());
  }
}

TEST(SealedChunks, CutExtendedReorderedOrForeignStringsAreDamage) {
  const auto key = RandomKey();
  // Three full chunks of 33 sealed bytes, 127 in all. A full final chunk is chosen by this length,
  // so the added byte below is not read as part of it.
  const std::vector<uint8_t> sealed = SealChunks(key, Counting(48), 16);
  TWipedBytes out;
  // Lengths 61 and 94 are the telling ones: the chunks that remain are intact and pass their tags,
  // and only the missing final mark reveals the cut.
  for (size_t length = 0; length < sealed.size(); ++length) {
    EXPECT_FALSE(UnsealChunks(key, std::span(sealed).first(length), out)) << length;
  }
  std::vector<uint8_t> extended = sealed;
  extended.push_back(0);
  // The final chunk passes its tag and ends at 127, but the string has 128 bytes.
  EXPECT_FALSE(UnsealChunks(key, extended, out));

  // Chunks 0 and 1 (16 + 17 bytes each after the 28-byte prefix) swapped.
  std::vector<uint8_t> swapped = sealed;
  std::swap_ranges(swapped.begin() + 28, swapped.begin() + 61, swapped.begin() + 61);
  EXPECT_FALSE(UnsealChunks(key, swapped, out));

  // A wrong key shows at the tag of the first chunk.
  EXPECT_FALSE(UnsealChunks(RandomKey(), sealed, out));
  // The untouched string still opens, and into the same `out` that the failed calls used, so the
  // refusals above come from the changes.
  EXPECT_TRUE(UnsealChunks(key, sealed, out));
}

}  // namespace
}  // namespace nv::strong
