/*
 * Sets up libsodium on first use and checks at compile time that the header's plain numbers equal
 * the library's sizes.
 */
#include "cipher/strong/Sodium.h"

#include <sodium.h>

#include <stdexcept>

namespace nv::strong {

static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kSaltBytes == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kKeyBytes == crypto_secretstream_xchacha20poly1305_KEYBYTES);

void RequireSodium() {
  // sodium_init returns 1 when already initialised, which counts as success. The result is kept,
  // so after a failure later calls throw as well.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("The cryptography library could not be initialised.");
}

void RandomBytes(uint8_t* out, size_t size) {
  RequireSodium();
  randombytes_buf(out, size);
}

}  // namespace nv::strong
