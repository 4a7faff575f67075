/*
 * Turns a range of sector ids into one masked operation per 64-bit word, a loop that marking and
 * testing share.
 */
#include "platform/cfb/OwnedMap.h"

#include <algorithm>
#include <new>

namespace nv::cfb {

TOwnedMap::TOwnedMap(size_t sectors) : fSize(sectors) {
  // At least one word: calloc of zero bytes may return null, which would pass for a failed
  // allocation.
  const size_t words = std::max<size_t>(1, (sectors + kBits - 1) / kBits);
  fWords.reset(static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))));
  if (!fWords) throw std::bad_alloc();
}

template <class F>
bool TOwnedMap::ForWords(size_t from, size_t to, F&& f) const {
  while (from < to) {
    const size_t bit = from % kBits;
    const size_t n = std::min(kBits - bit, to - from);
    // A full word is its own case, since shifting by 64 is undefined. [70, 128) gives word 1, bit
    // 6, n 58.
    const uint64_t mask = (n == kBits ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << bit;
    if (f(from / kBits, mask)) return true;
    from += n;
  }
  return false;
}

void TOwnedMap::SetRange(size_t from, size_t to) {
  ForWords(from, to, [this](size_t word, uint64_t mask) {
    fWords[word] |= mask;
    return false;
  });
}

bool TOwnedMap::AnyIn(size_t from, size_t to) const {
  return ForWords(from, to,
                  [this](size_t word, uint64_t mask) { return (fWords[word] & mask) != 0; });
}

}  // namespace nv::cfb
