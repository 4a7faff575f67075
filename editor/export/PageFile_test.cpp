// A page loaded from a file and saved as a text file.
#include "editor/export/PageFile.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"

namespace nv::exporting {
namespace {

using rtf::testing::Markup;

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string markup;  // of the page read
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadPageFileTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPageFileTest, ReadsTheFileAsItsKindAndEncodingSay) {
  EXPECT_EQ(Markup(ReadPageFile(GetParam().bytes)), GetParam().markup);
}

// The UTF-16 inputs hold zero bytes and so need explicit lengths: 12 is the mark and five units, 7
// is the mark, two units and one byte over. The mark FF FE is a literal of its own because the
// letter a after it is a hex digit and would be read into the escape. A lone E9 is not valid
// UTF-8, so Windows1252 is read by that code page, where 80 is the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadPageFileTest,
    ::testing::Values(
        ReadCase{"Rtf", "{\\rtf1\\ansi {\\b caf\\'e9} au lait\\par next}",
                 "<b>caf\xC3\xA9</> au lait\nnext"},
        ReadCase{"RtfAfterUtf8Mark", "\xEF\xBB\xBF{\\rtf1 {\\i x}}", "<i>x</>"},
        ReadCase{"Windows1252", "caf\xE9 \x80 5\r\nna\xEFve",
                 "caf\xC3\xA9 \xE2\x82\xAC 5\nna\xC3\xAFve"},
        ReadCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC 5\nna\xC3\xAFve\n",
                 "caf\xC3\xA9 \xE2\x82\xAC 5\nna\xC3\xAFve"},
        ReadCase{"Utf8MarkIsNotText", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        ReadCase{"Utf16LittleEndian",
                 std::string("\xFF\xFE"
                             "a\0\xE9\0\r\0\n\0\xAC\x20",
                             12),
                 "a\xC3\xA9\n\xE2\x82\xAC"},
        ReadCase{"Utf16BigEndianOddByteDropped", std::string("\xFE\xFF\0h\0i\0", 7), "hi"},
        ReadCase{"EmptyLinesKept", "a\r\n\r\nb\rc", "a\n\nb\nc"},
        ReadCase{"RtfLookAlikeIsText", "{\\rt not rtf}", "{\\rt not rtf}"},
        ReadCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The line break inside the second bullet also becomes a line feed, but the line after it gets no
// bullet.
TEST(PagePlainText, ParagraphsBulletsAndLineBreaksAsLines) {
  const rtf::TRichText page = *rtf::ReadRtf(
      "{\\rtf1\\ansi {\\b Title}\\par {\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}first\\par "
      "a\\line b\\par\\pard caf\\'e9\\par}");
  EXPECT_EQ(PagePlainText(page), "Title\n\xE2\x80\xA2 first\n\xE2\x80\xA2 a\nb\ncaf\xC3\xA9\n");
}

// The bold is lost, but the empty paragraph survives as an empty line, and the last line feed does
// not add a paragraph. An empty page gives no line feed at all.
TEST(PagePlainText, ReadsBackAsTheSameParagraphs) {
  const rtf::TRichText page = *rtf::ReadRtf("{\\rtf1 one\\par\\par {\\b two} \\'80\\par}");
  EXPECT_EQ(Markup(ReadPageFile(PagePlainText(page))), "one\n\ntwo \xE2\x82\xAC");
  EXPECT_EQ(PagePlainText(rtf::TRichText{}), "");
}

}  // namespace
}  // namespace nv::exporting
