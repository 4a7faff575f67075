/*
 * Checks the reading and writing rules against literal bytes, then round trips, strict validation
 * and the decoding of input that arrives in pieces. Read cases come from a table that runs
 * AnsiToUtf8 once per row; the other tests call the functions directly.
 */
#include "platform/text/AnsiText.h"

#include <gtest/gtest.h>

namespace nv::text {
namespace {

struct Case {
  const char* name;
  std::string bytes;  // as stored
  std::string utf8;   // as shown
};

// Holds no state; it only gives the table below a suite to run in.
class AnsiTextRead : public testing::TestWithParam<Case> {};

TEST_P(AnsiTextRead, DecodesByTheReadingRule) {
  EXPECT_EQ(AnsiToUtf8(GetParam().bytes), GetParam().utf8);
}

// The last argument names each test after its case, so names must be unique and made of letters,
// digits and underscores. The zero_byte case passes a length, since a string built from the bare
// literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiTextRead,
    testing::Values(Case{"ascii", "Plan", "Plan"}, Case{"cp1252_e_acute", "caf\xE9", "caf\xC3\xA9"},
                    Case{"cp1252_euro_and_quotes", "\x80 \x93q\x94",
                         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
                    Case{"utf8_kept", "caf\xC3\xA9", "caf\xC3\xA9"},
                    Case{"utf8_cjk", "\xE6\x97\xA5", "\xE6\x97\xA5"},
                    Case{"unassigned_byte_is_c1", "\x81", "\xC2\x81"},
                    Case{"overlong_is_cp1252", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                    Case{"surrogate_is_cp1252", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
                    Case{"zero_byte", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiTextWrite, PrefersWindows1252WhenItIsUnambiguous) {
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
  EXPECT_EQ(Utf8ToAnsi("plain"), "plain");
}

TEST(AnsiTextWrite, KeepsUtf8ForCharactersOutsideWindows1252) {
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5"), "\xE6\x97\xA5");
  EXPECT_EQ(Utf8ToAnsi("a\xC4\x9B"), "a\xC4\x9B");  // e with caron
}

TEST(AnsiTextWrite, KeepsUtf8WhenTheWindows1252BytesWouldReadAsUtf8) {
  // "Ã©" in Windows-1252 is C3 A9, which reads back as UTF-8 "é".
  const std::string text = "\xC3\x83\xC2\xA9";
  EXPECT_EQ(Utf8ToAnsi(text), text);
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(text)), text);
}

TEST(AnsiTextRoundTrip, EveryByteStringSurvivesReadThenWrite) {
  std::string all;
  // In the joined string 0x80 follows 0x7F without a lead byte, so it is not UTF-8 and all of it
  // is read as Windows-1252.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  // A single high byte is never valid UTF-8, so each of these takes the Windows-1252 path by
  // itself.
  for (int b = 0x80; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
  }
}

TEST(AnsiTextRoundTrip, EveryTextSurvivesWriteThenRead) {
  // The texts cover both outcomes of writing: C2 81 is stored as the one byte 81, while the emoji
  // has no Windows-1252 byte and stays UTF-8.
  for (const std::string text : {"caf\xC3\xA9", "\xE6\x97\xA5\xE8\xA8\x98", "\xC3\x83\xC2\xA9",
                                 "\xF0\x9F\x98\x80 smile", "\xC2\x81", "x"}) {
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(text)), text);
  }
}

TEST(Utf8, ValidatesStrictly) {
  EXPECT_TRUE(IsValidUtf8(""));
  // U+10FFFF, the last code point; the next line is one above it.
  EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));          // truncated
  EXPECT_FALSE(IsMultiByteUtf8("ascii"));
  EXPECT_TRUE(IsMultiByteUtf8("\xC3\xA9"));
}

TEST(Utf8, DecodingKeepsASequenceCutShortAtTheEndForTheBytesThatFollow) {
  struct Case {
    std::string bytes, decoded;
    // Number of bytes at the end that are left undecoded.
    size_t rest;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9", 0},
      {"caf\xC3", "caf", 1},            // two-byte sequence begun
      {"\xE2\x82", "", 2},              // three-byte sequence begun
      {"a\xF0\x9F\x98", "a", 3},        // four-byte sequence begun
      {"caf\xE9x", "caf\xC3\xA9x", 0},  // Windows-1252, as the text rule reads it
      {"\x80x", "\xE2\x82\xACx", 0},    // a stray continuation byte
      {"\xC0", "\xC3\x80", 0},          // a lead byte that never starts one
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(AppendDecodedUtf8(out, c.bytes), c.rest) << c.bytes;
    EXPECT_EQ(out, c.decoded) << c.bytes;
  }
}

}  // namespace
}  // namespace nv::text
