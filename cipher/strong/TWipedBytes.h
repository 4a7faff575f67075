// A growable byte buffer for deciphered contents (a whole document image): every block it owns is
// locked against swapping where the platform allows and wiped before it is given back, also when
// the buffer grows and moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace nv::strong {

// Locks and wipes through libsodium; see TWipedBytes.
void* AllocateWiped(size_t bytes);
void FreeWiped(void* block, size_t bytes) noexcept;

template <typename T>
struct TWipingAllocator {
  using value_type = T;
  TWipingAllocator() = default;
  template <typename U>
  TWipingAllocator(const TWipingAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateWiped(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeWiped(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TWipingAllocator<U>&) const {
    return true;
  }
};

using TWipedBytes = std::vector<uint8_t, TWipingAllocator<uint8_t>>;

}  // namespace nv::strong
