/*
 * Thin calls into libsodium's detached XChaCha20-Poly1305 functions that keep the tag directly
 * behind the cipher text, so one buffer carries both.
 */
#include "cipher/strong/Aead.h"

#include <sodium.h>

namespace nv::strong {

std::vector<uint8_t> AeadSeal(TKeyView key, TNonceView nonce, std::span<const uint8_t> plain,
                              std::span<const uint8_t> additional) {
  RequireSodium();
  std::vector<uint8_t> sealed(plain.size() + kTagBytes);
  // With 114 plain bytes the tag lands at offsets 114 to 129. The caller must not repeat a nonce
  // under one key.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
      sealed.data(), sealed.data() + plain.size(), nullptr, plain.data(), plain.size(),
      additional.data(), additional.size(), nullptr, nonce.data(), key.data());
  return sealed;
}

bool AeadOpen(TKeyView key, TNonceView nonce, std::span<const uint8_t> sealed,
              std::span<const uint8_t> additional, std::span<uint8_t> plain) {
  RequireSodium();
  // The order matters: for 15 sealed bytes, 15 - 16 would wrap to a huge size_t.
  if (sealed.size() < kTagBytes || plain.size() != sealed.size() - kTagBytes) return false;
  // The tag is checked before anything is deciphered; on a mismatch `plain` is zeroed.
  return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
             plain.data(), nullptr, sealed.data(), plain.size(), sealed.data() + plain.size(),
             additional.data(), additional.size(), nonce.data(), key.data()) == 0;
}

}  // namespace nv::strong
