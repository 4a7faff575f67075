// The strong cipher's access to libsodium: its one-time set-up, random bytes and the sizes that
// the signatures below fix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nv::strong {

constexpr size_t kKeyBytes = 32;    // a data key or a key-encryption key
constexpr size_t kNonceBytes = 24;  // XChaCha20-Poly1305 nonce
constexpr size_t kTagBytes = 16;    // Poly1305 tag
constexpr size_t kSaltBytes = 16;   // Argon2id salt

// Initialises libsodium once per process. Throws std::runtime_error when it cannot (no source of
// randomness), before any key is made.
void RequireSodium();

// Fills `size` bytes with random data from the system's generator.
void RandomBytes(uint8_t* out, size_t size);

}  // namespace nv::strong
