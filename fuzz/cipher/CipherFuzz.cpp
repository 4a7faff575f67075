// Deciphering outside bytes: the printable decoding and DecryptText in every mode and string
// mode, checked against the length rules, plus a round trip of the same bytes as plain text.
//
// Input: byte 0 picks the mode (bits 0-1) and the string mode (bit 2); byte 1 the key length;
// then the key; the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "platform/msgbox/TScriptedMessageBox.h"

namespace {

constexpr char kVector[] = "Qmbr Zetlow";

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  using nv::TBlowfish;
  const auto mode = static_cast<nv::TCipherMode>(data[0] & 3);
  const auto sm = (data[0] & 4) ? nv::TStringMode::smNormal : nv::TStringMode::smEncode;
  size_t keyLength = 1 + data[1] % 80;
  const char* rest = reinterpret_cast<const char*>(data + 2);
  size_t left = size - 2;
  if (keyLength > left) keyLength = left;
  const std::string key = keyLength > 0 ? std::string(rest, keyLength) : std::string(1, 'k');
  const std::string text(rest + keyLength, left - keyLength);

  TBlowfish bf;
  Check(bf.SetKey(key) == TBlowfish::kOk);
  bf.SetCipherMode(mode);
  bf.SetStringMode(sm);
  bf.SetInitVector(kVector);

  std::string plain = "unchanged";
  const int32_t result = bf.DecryptText(text, plain);
  const size_t bytes = sm == nv::TStringMode::smEncode ? text.size() * 6 / 8 : text.size();
  const bool whole = bytes > 0 && bytes % 8 == 0;
  Check(whole == (result == TBlowfish::kOk));
  if (result == TBlowfish::kOk) {
    Check(plain.size() < bytes && plain.size() + 8 >= bytes);
  } else {
    Check(result == TBlowfish::kBadCipherText && plain == "unchanged");
  }

  bf.SetInitVector(kVector);
  std::string cipher;
  Check(bf.EncryptText(text, cipher) == TBlowfish::kOk);
  bf.SetInitVector(kVector);
  std::string back;
  Check(bf.DecryptText(cipher, back) == TBlowfish::kOk && back == text);

  nv::TEncryptionState state;
  state.fPassword = key;
  nv::TScriptedMessageBox messages;
  nv::TBlowfish fBlowfish;
  const std::string deciphered = nv::DecryptString(fBlowfish, state, messages, text);
  Check(messages.shown().size() <= 1);
  Check(messages.shown().empty() || deciphered.empty());
  return 0;
}
