// A fixed-size buffer for a secret (a key, a pass phrase) in libsodium's guarded memory: kept out
// of swap where the platform allows, fenced by guard pages, and wiped when it is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nv::strong {

class TSecretBytes {
 public:
  // Throws std::bad_alloc when the guarded memory cannot be had.
  explicit TSecretBytes(size_t size);
  // A copy of `bytes` in guarded memory.
  static TSecretBytes Copy(std::string_view bytes);
  ~TSecretBytes();
  TSecretBytes(TSecretBytes&& other) noexcept;
  TSecretBytes& operator=(TSecretBytes&& other) noexcept;
  TSecretBytes(const TSecretBytes&) = delete;
  TSecretBytes& operator=(const TSecretBytes&) = delete;

  uint8_t* data() { return fData; }
  const uint8_t* data() const { return fData; }
  size_t size() const { return fSize; }
  std::string_view view() const { return {reinterpret_cast<const char*>(fData), fSize}; }

 private:
  void Release();
  uint8_t* fData = nullptr;
  size_t fSize = 0;
};

}  // namespace nv::strong
