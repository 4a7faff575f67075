/*
 * Checks the naming and text rules of the layout, then what the cursor reports for bytes in
 * memory. The cursor tests build most of their input with AppendInteger and AppendText and read it
 * back. A cursor keeps its position from one read to the next, so the order of the checks within
 * those tests matters.
 */
#include "document/layout/DocLayout.h"

#include <gtest/gtest.h>

#include "document/layout/TValueCursor.h"

namespace nv {
namespace {

// Indexes run from 0 to INT32_MAX. The names that give -1 are one past that maximum, have leading
// zeros, no digits, a stray letter, another prefix, a digit outside ASCII or eleven digits.
TEST(DocLayout, IndexedNamesAsTheFormatComparesThem) {
  const struct {
    std::u16string name;
    int32_t index;
  } cases[] = {
      {u"NODE0", 0},           {u"node12", 12},     {u"Node2147483647", INT32_MAX},
      {u"NODE2147483648", -1}, {u"NODE00", -1},     {u"NODE01", -1},
      {u"NODE", -1},           {u"NODE1x", -1},     {u"NODES1", -1},
      {u"PROJECT1", -1},       {u"NODE\u0661", -1}, {u"NODE99999999999", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout::IndexedName(c.name, layout::kNodePrefix), c.index)
        << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_EQ(layout::IndexedName(u"project3", layout::kProjectPrefix), 3);
  EXPECT_EQ(layout::ProjectName(3), "PROJECT3");
  EXPECT_EQ(layout::NodeName(0), "NODE0");
  EXPECT_TRUE(layout::SameName(u"data", layout::kData));
  EXPECT_FALSE(layout::SameName(u"DATA1", layout::kData));
}

TEST(DocLayout, FlagAndDigestTexts) {
  using layout::TFlagText;
  EXPECT_EQ(layout::ParseFlag("TRUE"), TFlagText::True);
  EXPECT_EQ(layout::ParseFlag("tRuE"), TFlagText::True);
  EXPECT_EQ(layout::ParseFlag("false"), TFlagText::False);
  EXPECT_EQ(layout::ParseFlag("TRUE "), TFlagText::Other);
  EXPECT_EQ(layout::ParseFlag(""), TFlagText::Other);
  // The explicit length keeps the NUL, so the sizes agree and the fourth byte decides.
  EXPECT_EQ(layout::ParseFlag(std::string("TRU\0", 4)), TFlagText::Other);
  EXPECT_TRUE(layout::IsDigestText("0123456789ABCDEF0123456789ABCDEF"));
  // Lower-case digits are refused; the text after this one has only 31 digits.
  EXPECT_FALSE(layout::IsDigestText("0123456789abcdef0123456789ABCDEF"));
  EXPECT_FALSE(layout::IsDigestText("0123456789ABCDEF0123456789ABCDE"));
}

TEST(ValueCursor, ReadsWhatTheEncodersWrite) {
  std::string bytes;
  AppendText(bytes, "caption");
  AppendInteger(bytes, -2);
  // The count bounds a text, not a terminator, so a NUL and line breaks inside it survive.
  AppendText(bytes, std::string("\0\r\n", 3));
  AppendText(bytes, "");
  TValueCursor cursor(bytes);
  std::string text;
  int32_t value = 0;
  ASSERT_EQ(cursor.Text(text), TValueCursor::TRead::Ok);
  EXPECT_EQ(text, "caption");
  ASSERT_EQ(cursor.Integer(value), TValueCursor::TRead::Ok);
  EXPECT_EQ(value, -2);
  ASSERT_EQ(cursor.Text(text), TValueCursor::TRead::Ok);
  EXPECT_EQ(text, std::string("\0\r\n", 3));
  ASSERT_EQ(cursor.Text(text), TValueCursor::TRead::Ok);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(cursor.AtEnd());
  EXPECT_EQ(cursor.Integer(value), TValueCursor::TRead::End);
}

// A value cut short consumes the rest, as a read of the stream does.
TEST(ValueCursor, AShortValueEndsTheStream) {
  std::string bytes;
  // The count promises 10 bytes and 5 follow, so the read is Short and gives those 5.
  AppendInteger(bytes, 10);
  bytes += "short";
  TValueCursor cursor(bytes);
  std::string text;
  EXPECT_EQ(cursor.Text(text), TValueCursor::TRead::Short);
  EXPECT_EQ(text, "short");
  EXPECT_TRUE(cursor.AtEnd());

  // Two bytes are too few for an integer: `value` keeps its 7, yet both bytes are consumed.
  TValueCursor partial(std::string_view("\x01\x02", 2));
  int32_t value = 7;
  EXPECT_EQ(partial.Integer(value), TValueCursor::TRead::End);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(partial.AtEnd());

  // A negative count consumes just its own 4 bytes, so the next read starts at the count of
  // "after".
  std::string negative;
  AppendInteger(negative, -1);
  AppendText(negative, "after");
  TValueCursor signedCount(negative);
  EXPECT_EQ(signedCount.Text(text), TValueCursor::TRead::Negative);
  EXPECT_EQ(signedCount.Text(text), TValueCursor::TRead::Ok);
  EXPECT_EQ(text, "after");
}

}  // namespace
}  // namespace nv
