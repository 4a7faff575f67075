/*
 * Turns a TStrongHeader into the bytes of the key block and back. Encode puts the nonce, the
 * wrapped key and a hash after BoundBytes, and DecodeStrongHeader walks the same fields in the
 * same order, so a change of order or width on one side must be made on the other.
 */
#include "document/strong/StrongHeader.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace nv {

namespace {

constexpr uint8_t kMagic[8] = {'N', 'V', 'S', 'T', 'R', 'O', 'N', 'G'};

// The least significant byte goes first on every machine: the value 1 in 4 bytes is 01 00 00 00.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Moves `at` past the field and checks no bounds, so the caller must have tested the size.
uint64_t GetLE(std::span<const uint8_t> in, size_t& at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{in[at + i]} << (8 * i);
  at += bytes;
  return value;
}

std::array<uint8_t, TStrongHeader::kCheckBytes> Check(std::span<const uint8_t> bytes) {
  strong::RequireSodium();
  std::array<uint8_t, TStrongHeader::kCheckBytes> check;
  // The hash takes no key, so the value can be tested before the pass phrase is known.
  crypto_generichash(check.data(), check.size(), bytes.data(), bytes.size(), nullptr, 0);
  return check;
}

}  // namespace

// The wrapped key cannot be among these bytes, because sealing it needs them first.
std::vector<uint8_t> TStrongHeader::BoundBytes() const {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  PutLE(out, version, 4);
  PutLE(out, kdf, 4);
  PutLE(out, costs.opsLimit, 8);
  PutLE(out, costs.memLimit, 8);
  out.insert(out.end(), std::begin(salt), std::end(salt));
  return out;
}

std::vector<uint8_t> TStrongHeader::Encode() const {
  std::vector<uint8_t> out = BoundBytes();
  out.insert(out.end(), wrapNonce.begin(), wrapNonce.end());
  out.insert(out.end(), wrappedKey.begin(), wrappedKey.end());
  const auto check = Check(out);
  out.insert(out.end(), check.begin(), check.end());
  return out;
}

THeaderRead DecodeStrongHeader(std::span<const uint8_t> bytes, TStrongHeader& header) {
  // Every version ends in the check value over all bytes before it and starts with the magic and
  // the version, so that damage is told from a newer layout.
  constexpr size_t kVersionEnd = sizeof kMagic + 4;
  // With fewer than 8 + 4 + 32 = 44 bytes the subtraction below could wrap.
  if (bytes.size() < kVersionEnd + TStrongHeader::kCheckBytes ||
      !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    return THeaderRead::Damaged;
  }
  const size_t checked = bytes.size() - TStrongHeader::kCheckBytes;
  const auto check = Check(bytes.first(checked));
  if (sodium_memcmp(check.data(), bytes.data() + checked, check.size()) != 0) {
    return THeaderRead::Damaged;
  }
  size_t versionAt = sizeof kMagic;
  // Tested ahead of the exact length, since a newer layout may have another length without being
  // damaged.
  if (GetLE(bytes, versionAt, 4) != TStrongHeader::kVersion) return THeaderRead::NewerVersion;
  // The reads below rely on this length to stay inside the bytes.
  if (bytes.size() != TStrongHeader::kEncodedBytes) return THeaderRead::Damaged;
  // Filled apart from `header`, which changes only when the result is Ok.
  TStrongHeader read;
  size_t at = sizeof kMagic;
  read.version = static_cast<uint32_t>(GetLE(bytes, at, 4));
  read.kdf = static_cast<uint32_t>(GetLE(bytes, at, 4));
  read.costs.opsLimit = GetLE(bytes, at, 8);
  read.costs.memLimit = GetLE(bytes, at, 8);
  std::memcpy(read.salt, bytes.data() + at, sizeof read.salt);
  at += sizeof read.salt;
  std::copy_n(bytes.begin() + at, read.wrapNonce.size(), read.wrapNonce.begin());
  at += read.wrapNonce.size();
  std::copy_n(bytes.begin() + at, read.wrappedKey.size(), read.wrappedKey.begin());
  if (read.kdf != TStrongHeader::kArgon2id13) return THeaderRead::NewerVersion;
  if (!strong::KdfParamsAcceptable(read.costs)) return THeaderRead::CostsRefused;
  header = read;
  return THeaderRead::Ok;
}

}  // namespace nv
