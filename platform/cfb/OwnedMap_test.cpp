#include "platform/cfb/OwnedMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace nv::cfb {
namespace {

// Ranges that start and end inside words, on their edges and across several, checked against a
// plain list of flags.
TEST(OwnedMap, RangesAcrossWordsAreSetAndFoundExactly) {
  constexpr size_t kSize = 300;
  const std::vector<std::pair<size_t, size_t>> sets = {{0, 1},     {5, 5},     {63, 65},  {70, 128},
                                                       {130, 131}, {190, 260}, {299, 300}};
  TOwnedMap map(kSize);
  std::vector<bool> expected(kSize);
  for (const auto& [from, to] : sets) {
    map.SetRange(from, to);
    for (size_t i = from; i < to; ++i) expected[i] = true;
  }
  map.Set(150);
  expected[150] = true;
  for (size_t i = 0; i < kSize; ++i) EXPECT_EQ(map.Test(i), expected[i]) << i;
  for (size_t from = 0; from < kSize; from += 7) {
    for (size_t to = from; to <= kSize; to += 11) {
      bool any = false;
      for (size_t i = from; i < to; ++i) any = any || expected[i];
      EXPECT_EQ(map.AnyIn(from, to), any) << from << ".." << to;
    }
  }
  TOwnedMap fresh(kSize);
  EXPECT_FALSE(fresh.AnyIn(0, kSize));
  EXPECT_EQ(fresh.size(), kSize);
}

}  // namespace
}  // namespace nv::cfb
