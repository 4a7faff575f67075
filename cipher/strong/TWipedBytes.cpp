#include "cipher/strong/TWipedBytes.h"

#include <sodium.h>

#include <cstdlib>

#include "cipher/strong/Sodium.h"

namespace nv::strong {

void* AllocateWiped(size_t bytes) {
  RequireSodium();
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (!block) throw std::bad_alloc();
  // A lock refused (the locked-memory limit of the process) leaves the block swappable, no more.
  (void)sodium_mlock(block, bytes);
  return block;
}

void FreeWiped(void* block, size_t bytes) noexcept {
  if (!block) return;
  // sodium_munlock wipes the block before unlocking it, whether or not the lock was granted.
  (void)sodium_munlock(block, bytes);
  std::free(block);
}

}  // namespace nv::strong
