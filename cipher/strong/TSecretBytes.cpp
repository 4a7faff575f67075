#include "cipher/strong/TSecretBytes.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

#include "cipher/strong/Sodium.h"

namespace nv::strong {

TSecretBytes::TSecretBytes(size_t size) : fSize(size) {
  RequireSodium();
  // sodium_malloc wants at least one byte; an empty secret still owns a guarded block.
  fData = static_cast<uint8_t*>(sodium_malloc(size == 0 ? 1 : size));
  if (!fData) throw std::bad_alloc();
}

TSecretBytes TSecretBytes::Copy(std::string_view bytes) {
  TSecretBytes secret(bytes.size());
  if (!bytes.empty()) std::memcpy(secret.fData, bytes.data(), bytes.size());
  return secret;
}

TSecretBytes::~TSecretBytes() { Release(); }

TSecretBytes::TSecretBytes(TSecretBytes&& other) noexcept
    : fData(std::exchange(other.fData, nullptr)), fSize(std::exchange(other.fSize, 0)) {}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& other) noexcept {
  if (this != &other) {
    Release();
    fData = std::exchange(other.fData, nullptr);
    fSize = std::exchange(other.fSize, 0);
  }
  return *this;
}

// sodium_free wipes the block before it unlocks and frees it.
void TSecretBytes::Release() {
  if (fData) sodium_free(fData);
  fData = nullptr;
  fSize = 0;
}

}  // namespace nv::strong
