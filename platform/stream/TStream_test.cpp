/*
 * Checks the memory stream directly, and through it the shared operations of the base class,
 * including what remains after a failure.
 */
#include "platform/stream/TStream.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(TMemoryStream, SizeLeavesThePositionWhereItWas) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  s.SetPosition(2);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 2);
}

// Position 100 would lie past the new end, so it is pulled back to 0.
TEST(TMemoryStream, SetSizeBelowThePositionMovesIt) {
  TMemoryStream s;
  std::vector<uint8_t> hundred(100, 7);
  s.WriteBuffer(hundred.data(), 100);
  s.SetSize(0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 0);
}

TEST(TMemoryStream, ShortReadBufferThrowsAReadError) {
  TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
  uint8_t out[4];
  EXPECT_THROW(s.ReadBuffer(out, 4), EReadError);
  // The failed call had already consumed the three bytes, so nothing is left.
  EXPECT_EQ(s.Read(out, 4), 0);
}

TEST(TMemoryStream, SeekOutsideTheRangeFails) {
  TMemoryStream s;
  EXPECT_EQ(s.Seek(-1, soFromBeginning), -1);
  EXPECT_EQ(s.Seek(0, 7), -1);
}

TEST(TStream, CopyFromWithZeroCountCopiesTheWholeSource) {
  TMemoryStream source(std::vector<uint8_t>(200000, 9));
  // Shows that a count of 0 rewinds the source first; the size also needs more than one chunk.
  source.SetPosition(5);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), 200000);
  EXPECT_EQ(target.Bytes(), source.Bytes());
}

TEST(TStream, CopyFromPastTheEndThrows) {
  TMemoryStream source(std::vector<uint8_t>{1, 2});
  TMemoryStream target;
  // A nonzero count is taken literally, not cut to the two bytes there.
  EXPECT_THROW(target.CopyFrom(source, 3), EReadError);
}

}  // namespace
}  // namespace nv
