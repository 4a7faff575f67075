// Which sectors of a file its tables and chains own, one bit per sector, so that a walk finds a
// sector used twice. The bits come from calloc, whose fresh pages the system clears only where
// they are first touched: the map of a large file costs what is marked in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace nv::cfb {

class TOwnedMap {
 public:
  TOwnedMap() = default;
  // `sectors` bits, none set; throws std::bad_alloc.
  explicit TOwnedMap(size_t sectors);

  size_t size() const { return fSize; }
  // REQUIRES: id < size(), and for a range, from <= to <= size().
  bool Test(size_t id) const { return (fWords[id / kBits] >> (id % kBits)) & 1; }
  void Set(size_t id) { fWords[id / kBits] |= uint64_t{1} << (id % kBits); }
  void SetRange(size_t from, size_t to);
  bool AnyIn(size_t from, size_t to) const;

 private:
  static constexpr size_t kBits = 64;
  struct TFree {
    void operator()(uint64_t* p) const { std::free(p); }
  };
  // Calls f(word, mask) for the words that bits [from, to) lie in, until f returns true.
  template <class F>
  bool ForWords(size_t from, size_t to, F&& f) const;

  std::unique_ptr<uint64_t[], TFree> fWords;
  size_t fSize = 0;
};

}  // namespace nv::cfb
