// Authenticated encryption of one message: XChaCha20-Poly1305 (IETF), a 256-bit key, a 192-bit
// nonce, additional data that is authenticated but not enciphered, and a 16-byte tag after the
// cipher text.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cipher/strong/Sodium.h"

namespace nv::strong {

using TKeyView = std::span<const uint8_t, kKeyBytes>;
using TNonceView = std::span<const uint8_t, kNonceBytes>;

// Cipher text followed by the tag: plain.size() + kTagBytes bytes.
std::vector<uint8_t> AeadSeal(TKeyView key, TNonceView nonce, std::span<const uint8_t> plain,
                              std::span<const uint8_t> additional);

// Checks the tag and deciphers into `plain` (plain.size() == sealed.size() - kTagBytes). False,
// with `plain` all zero bytes, when the tag does not match (wrong key, changed bytes, other
// additional data) or `sealed` is shorter than a tag.
bool AeadOpen(TKeyView key, TNonceView nonce, std::span<const uint8_t> sealed,
              std::span<const uint8_t> additional, std::span<uint8_t> plain);

}  // namespace nv::strong
