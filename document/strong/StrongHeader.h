// The key block of a strong document (the STRONG stream): the format version, the key-derivation
// costs and salt, and the document's data key wrapped under the key derived from the pass phrase,
// closed by a check value over all of it. docs/formats/strong.md gives the layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cipher/strong/PassPhraseKdf.h"
#include "cipher/strong/Sodium.h"

namespace nv {

struct TStrongHeader {
  static constexpr uint32_t kVersion = 1;
  static constexpr uint32_t kArgon2id13 = 1;
  static constexpr size_t kWrappedBytes = strong::kKeyBytes + strong::kTagBytes;
  static constexpr size_t kCheckBytes = 32;
  static constexpr size_t kEncodedBytes =
      8 + 4 + 4 + 8 + 8 + strong::kSaltBytes + strong::kNonceBytes + kWrappedBytes + kCheckBytes;

  uint32_t version = kVersion;
  uint32_t kdf = kArgon2id13;
  strong::TKdfParams costs;
  uint8_t salt[strong::kSaltBytes] = {};
  std::array<uint8_t, strong::kNonceBytes> wrapNonce{};
  std::array<uint8_t, kWrappedBytes> wrappedKey{};

  // The bytes that the wrapped key's tag binds: magic, version, algorithm, costs and salt.
  std::vector<uint8_t> BoundBytes() const;
  // The whole stream, check value included.
  std::vector<uint8_t> Encode() const;
};

enum class THeaderRead {
  Ok,
  Damaged,       // wrong length or magic, or the check value does not match
  NewerVersion,  // a version or algorithm this program does not know
  CostsRefused,  // costs beyond what a reader accepts (see strong::KdfParamsAcceptable)
};

THeaderRead DecodeStrongHeader(std::span<const uint8_t> bytes, TStrongHeader& header);

}  // namespace nv
