/*
 * Turns a pass phrase and a salt into key bytes with Argon2id. The costs are checked against the
 * limits below before libsodium is asked for any memory, since they may come from a file.
 */
#include "cipher/strong/PassPhraseKdf.h"

#include <sodium.h>

namespace nv::strong {

namespace {
constexpr uint64_t kMaxReadMemLimit = uint64_t{1} << 30;
constexpr uint64_t kMaxReadOpsLimit = 32;
}  // namespace

TKdfParams DefaultKdfParams() {
  return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}

bool KdfParamsAcceptable(const TKdfParams& params) {
  return params.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
         params.opsLimit <= kMaxReadOpsLimit &&
         params.memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN &&
         params.memLimit <= kMaxReadMemLimit;
}

bool DeriveBytes(std::string_view passPhrase, const uint8_t (&salt)[kSaltBytes],
                 const TKdfParams& params, uint8_t* out, size_t outLength) {
  RequireSodium();
  if (!KdfParamsAcceptable(params)) return false;
  // The cap of 2^30 bytes checked above means memLimit fits even a 32-bit size_t, so the cast
  // loses nothing.
  const bool ok =
      crypto_pwhash(out, outLength, passPhrase.data(), passPhrase.size(), salt, params.opsLimit,
                    static_cast<size_t>(params.memLimit), crypto_pwhash_ALG_ARGON2ID13) == 0;
  if (!ok) sodium_memzero(out, outLength);
  return ok;
}

bool DeriveKey(std::string_view passPhrase, const uint8_t (&salt)[kSaltBytes],
               const TKdfParams& params, TSecretBytes& key) {
  // Whatever secret `key` held is released here, so a buffer of any size may be passed in.
  key = TSecretBytes(kKeyBytes);
  return DeriveBytes(passPhrase, salt, params, key.data(), key.size());
}

}  // namespace nv::strong
