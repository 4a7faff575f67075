/*
 * Checks both directions on valid text, and the replacements made for malformed input.
 */
#include "platform/text/Utf16.h"

#include <gtest/gtest.h>

#include "platform/text/AnsiText.h"

namespace nv::text {
namespace {

TEST(Utf16, ConvertsEveryPlaneBothWays) {
  const std::string utf8 = "Plan caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80";
  const std::u16string utf16 = u"Plan caf\u00e9 \u65e5 \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Utf16, MalformedUtf8ReadsAsWindows1252LikeTheTextRule) {
  // No string here holds a well-formed multi-byte sequence; with one, the byte-wise fallback would
  // differ from that of AnsiToUtf8.
  for (const std::string bytes : {"caf\xE9", "\x80\x93", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(bytes)), AnsiToUtf8(bytes)) << bytes;
  }
}

TEST(Utf16, UnpairedSurrogatesBecomeTheReplacementCharacter) {
  // The expected literal is split because the `b` would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t{0xD800}, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDC00}}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace nv::text
