/*
 * Checks both sides of each unit limit and the rounding: one byte above 2^40 is 1048576 MB and a
 * little more, hence 1048577.
 */
#include "platform/text/ByteSize.h"

#include <gtest/gtest.h>

namespace nv::text {
namespace {

TEST(ByteSizeText, UnitsChangeAtTenAndRoundUp) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {10239, "10239 bytes"},
      {10240, "10 KB"},
      {10241, "11 KB"},
      {10 * 1024 * 1024 - 1, "10240 KB"},
      {10 * 1024 * 1024, "10 MB"},
      {(1ull << 40) + 1, "1048577 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace nv::text
