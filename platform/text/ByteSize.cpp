/*
 * Formats a byte count in bytes, KB or MB, adding the unit less one before dividing, so 10241
 * gives 11 KB.
 */
#include "platform/text/ByteSize.h"

namespace nv::text {

std::string ByteSizeText(uint64_t bytes) {
  constexpr uint64_t kKilo = 1024;
  constexpr uint64_t kMega = kKilo * kKilo;
  if (bytes < 10 * kKilo) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * kMega) return std::to_string((bytes + kKilo - 1) / kKilo) + " KB";
  return std::to_string((bytes + kMega - 1) / kMega) + " MB";
}

}  // namespace nv::text
