/*
 * Enciphers and deciphers the texts of a document with Blowfish in CBC mode and digests pass
 * phrases. Both string functions work on a cipher object lent by the caller and set its vector,
 * key and modes on each call, so they do not depend on what an earlier use left there. A missing
 * password throws, while a cipher error is shown to the user and yields an empty string.
 */
#include "document/crypt/DocCrypt.h"

#include <openssl/evp.h>

#include <memory>

#include "cipher/SecureWipe.h"

namespace nv {

namespace {

// The fixed initialisation vector of every enciphered text of a document file.
constexpr std::string_view kInitVector = "Qmbr Zetlow";

void RequirePassword(const TEncryptionState& state, const char* checkText) {
  if (state.fPassword.empty()) throw EAssertionFailed(checkText);
}

}  // namespace

// fCheckText keeps the bare text, while what() carries the suffix.
EAssertionFailed::EAssertionFailed(const std::string& checkText)
    : std::logic_error(checkText + " (DocStore)"), fCheckText(checkText) {}

TEncryptionState::~TEncryptionState() { SecureWipe(fPassword); }

std::string DigestPassPhrase(std::string_view passPhrase) {
  std::string ascii;
  ascii.reserve(passPhrase.size());
  for (char c : passPhrase) {
    // The cast is needed where char is signed, since bytes from 128 up would be negative and pass
    // the test. They are left out: "é" in UTF-8 adds nothing to the digest.
    if (static_cast<unsigned char>(c) < 128) ascii += c;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), ascii.data(), ascii.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1 && length == 16;
  // Thanks to the reserve above the text never moved, so this wipes its only buffer. It comes
  // before the throw so that a failure leaves no copy either.
  SecureWipe(ascii);
  // MD5 is always present in libcrypto's default provider; without it no digest can match.
  if (!ok) throw std::runtime_error("MD5 is not available in libcrypto.");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, in capitals: 0xA7 becomes "A7", and 16 bytes become 32 digits.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  SecureWipe(digest, sizeof digest);
  return hex;
}

std::string EncryptString(TBlowfish& fBlowfish, const TEncryptionState& state,
                          TMessageBox& messages, std::string_view text) {
  fBlowfish.SetInitVector(kInitVector);
  RequirePassword(state, "fPassword not set in function Encrypt String.");
  fBlowfish.SetKey(state.fPassword);
  fBlowfish.SetStringMode(TStringMode::smEncode);
  fBlowfish.SetCipherMode(TCipherMode::CBC);
  std::string out;
  if (fBlowfish.EncryptText(text, out) != TBlowfish::kOk) {
    messages.Show(TMsgKind::Information, "Error encrypting string.", TMsgButtons::Ok);
    // Drops any partial output, so a failed call returns nothing but an empty string.
    out.clear();
  }
  return out;
}

std::string DecryptString(TBlowfish& fBlowfish, const TEncryptionState& state,
                          TMessageBox& messages, std::string_view text) {
  // Comes before the password check, so an empty text can be read without a password;
  // EncryptString requires one even for an empty text.
  if (text.empty()) return {};
  fBlowfish.SetInitVector(kInitVector);
  fBlowfish.SetStringMode(TStringMode::smEncode);
  RequirePassword(state, "fPassword not set in function Decrypt String.");
  fBlowfish.SetKey(state.fPassword);
  fBlowfish.SetCipherMode(TCipherMode::CBC);
  std::string out;
  if (fBlowfish.DecryptText(text, out) != TBlowfish::kOk) {
    messages.Show(TMsgKind::Information, "Error decrypting sting.", TMsgButtons::Ok);
    out.clear();
  }
  return out;
}

}  // namespace nv
