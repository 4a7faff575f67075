// Cross-check against OpenSSL's Blowfish on random keys, vectors and texts in every mode.
// OpenSSL has no padding of ours, so the plain text is padded here first and compared as raw
// bytes (smNormal). The low-level BF_* calls are deprecated in OpenSSL 3 but still present.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <random>
#include <string>

#include "cipher/TBlowfish.h"

namespace nv {
namespace {

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

std::string Padded(std::string text) {
  const size_t pad = 8 - text.size() % 8;
  text.append(pad, static_cast<char>(pad));
  return text;
}

// OpenSSL's encipherment of already padded bytes; `ivec` runs on like our register.
std::string OpenSslEncrypt(const BF_KEY& key, TCipherMode mode, const std::string& padded,
                           unsigned char ivec[8]) {
  std::string out(padded.size(), '\0');
  auto in = reinterpret_cast<const unsigned char*>(padded.data());
  auto dst = reinterpret_cast<unsigned char*>(out.data());
  int num = 0;
  switch (mode) {
    case TCipherMode::ECB:
      for (size_t i = 0; i < padded.size(); i += 8)
        BF_ecb_encrypt(in + i, dst + i, &key, BF_ENCRYPT);
      break;
    case TCipherMode::CBC:
      BF_cbc_encrypt(in, dst, static_cast<long>(padded.size()), &key, ivec, BF_ENCRYPT);
      break;
    case TCipherMode::CFB:
      BF_cfb64_encrypt(in, dst, static_cast<long>(padded.size()), &key, ivec, &num, BF_ENCRYPT);
      break;
    case TCipherMode::OFB:
      BF_ofb64_encrypt(in, dst, static_cast<long>(padded.size()), &key, ivec, &num);
      break;
  }
  return out;
}

TEST(BlowfishOpenSsl, AgreesOnRandomKeysVectorsAndTexts) {
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<size_t> keyLength(1, 100);
  std::uniform_int_distribution<size_t> ivLength(0, 20);
  std::uniform_int_distribution<size_t> textLength(0, 100);
  for (TCipherMode mode :
       {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
    for (int round = 0; round < 200; ++round) {
      const std::string key = RandomBytes(rng, keyLength(rng));
      const std::string iv = RandomBytes(rng, ivLength(rng));
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " round " << round);

      BF_KEY schedule;
      BF_set_key(&schedule, static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(key.data()));
      unsigned char ivec[8] = {};
      for (size_t i = 0; i < iv.size(); ++i) ivec[i % 8] ^= static_cast<unsigned char>(iv[i]);

      TBlowfish enc;
      ASSERT_EQ(enc.SetKey(key), TBlowfish::kOk);
      enc.SetCipherMode(mode);
      enc.SetStringMode(TStringMode::smNormal);
      enc.SetInitVector(iv);
      TBlowfish dec;
      ASSERT_EQ(dec.SetKey(key), TBlowfish::kOk);
      dec.SetCipherMode(mode);
      dec.SetStringMode(TStringMode::smNormal);
      dec.SetInitVector(iv);

      // Two texts in a row: the second runs on from the register the first left.
      for (int text = 0; text < 2; ++text) {
        const std::string plain = RandomBytes(rng, textLength(rng));
        const std::string expected = OpenSslEncrypt(schedule, mode, Padded(plain), ivec);
        std::string cipher;
        ASSERT_EQ(enc.EncryptText(plain, cipher), TBlowfish::kOk);
        ASSERT_EQ(cipher, expected);
        std::string back;
        ASSERT_EQ(dec.DecryptText(expected, back), TBlowfish::kOk);
        ASSERT_EQ(back, plain);
      }
    }
  }
}

}  // namespace
}  // namespace nv
