// Key derivation from a pass phrase: Argon2id (version 1.3), with a salt and costs that are stored
// beside what the key protects.
#pragma once

#include <cstdint>
#include <string_view>

#include "cipher/strong/Sodium.h"
#include "cipher/strong/TSecretBytes.h"

namespace nv::strong {

struct TKdfParams {
  uint64_t opsLimit = 0;  // passes over the memory
  uint64_t memLimit = 0;  // bytes of memory
  bool operator==(const TKdfParams&) const = default;
};

// The costs of a new key: 3 passes over 256 MiB, about half a second on a current desktop.
TKdfParams DefaultKdfParams();

// True for costs a reader accepts from a file: within libsodium's bounds, and at most 1 GiB and
// 32 passes, so that a crafted file cannot make an open take hours or all memory.
bool KdfParamsAcceptable(const TKdfParams& params);

// Derives a key of kKeyBytes into `key`. False when the costs are not acceptable or the memory
// cannot be had; `key` is then wiped.
bool DeriveKey(std::string_view passPhrase, const uint8_t (&salt)[kSaltBytes],
               const TKdfParams& params, TSecretBytes& key);

// The same for any output length (known-answer tests). REQUIRES: out holds `outLength` bytes.
bool DeriveBytes(std::string_view passPhrase, const uint8_t (&salt)[kSaltBytes],
                 const TKdfParams& params, uint8_t* out, size_t outLength);

}  // namespace nv::strong
