/*
 * Folds the path into 64 bits by xor, then multiplication that wraps, and prints it zero-padded to
 * fixed width.
 */
#include "document/save/PathKey.h"

#include <cstdint>
#include <cstdio>

namespace nv {

std::string PathKey(std::string_view path) {
  uint64_t hash = 1469598103934665603ull;
  for (const unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

}  // namespace nv
