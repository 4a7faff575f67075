/*
 * Checks the RTF writer from two sides: exact output strings for small documents, and round trips
 * in which ReadRtf parses what WriteRtf produced and the result must equal the Normalized form of
 * the model. The round trips cover fixed models and pseudo-random ones, so they test writer and
 * reader together, while the string tests pin the spelling that a lenient reader would hide.
 * Plain-text output and its reading back are checked at the end.
 */
#include "editor/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"

namespace nv::rtf {
namespace {

using testing::Markup;
using testing::Normalized;

// The size is in half-points, so the default of 20 is 10 pt and comes out as \fs20.
TCharFormat Arial(int size = 20) {
  TCharFormat f;
  f.fontName = "Arial";
  f.fontFamily = TFontFamily::Swiss;
  f.sizeHalfPoints = size;
  return f;
}

TParagraph Para(std::vector<TRun> runs, TParagraphFormat format = {}) {
  return TParagraph{format, std::move(runs)};
}

// Compares the whole document, so the order of control words counts too. Character properties
// carry over \pard: the bullet item needs \cf0 to leave the red of the paragraph before, while
// "mid" repeats neither font nor colour. The Symbol font is in the table though no run names it,
// because the bullet uses it. In "\b0  red" the first blank ends the control word and the second
// is text.
TEST(RtfWriter, WritesTheRichEditForm) {
  TCharFormat bold = Arial();
  bold.bold = true;
  TCharFormat red = Arial();
  red.colour = TColour{255, 0, 0};
  TRichText doc;
  doc.paragraphs.push_back(Para({{"Hello ", Arial()}, {"bold", bold}, {" red", red}}));
  doc.paragraphs.push_back(
      Para({{"item", Arial()}}, {.leftIndent = 200, .firstLineIndent = -200, .bullet = true}));
  doc.paragraphs.push_back(Para({{"mid", Arial()}}, {.alignment = TAlignment::Centre}));
  EXPECT_EQ(WriteRtf(doc),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
            "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\b bold\\cf1\\b0  red\\par\r\n"
            "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
            "\\fi-200\\li200\\cf0 item\\par\r\n"
            "\\pard\\qc mid\\par\r\n}");
}

TEST(RtfWriter, EscapesCharacters) {
  const struct {
    const char* name;
    std::string text;
    int charset;
    std::string expected;  // the run's text as written
  } cases[] = {
      {"rtf specials", "a\\b{c}d", kAnsiCharset, "a\\\\b\\{c\\}d"},
      {"windows-1252 as hex", "caf\u00E9 \u20AC", kAnsiCharset, "caf\\'e9 \\'80"},
      // East Asian text with its associated properties, which its readers take for its script.
      {"others as unicode", "\u041F\u65E5", kAnsiCharset,
       "\\dbch\\af0\\afs24\\ab0\\ai0\\loch\\u1055\\'3f\\u26085\\'3f"},
      {"negative above 32767", "\uAC00", kAnsiCharset,
       "\\dbch\\af0\\afs24\\ab0\\ai0\\loch\\u-21504\\'3f"},
      {"surrogate pair", "\U0001F600", kAnsiCharset, "\\u-10179\\'3f\\u-8704\\'3f"},
      {"not windows-1252 font", "\u00E9", 204, "\\u233\\'3f"},
      {"tab and breaks", "a\tb\u2028c\nd\r\ne", kAnsiCharset, "a\\tab b\\line c\\line d\\line e"},
      {"control bytes", std::string("a\0b\x7f", 4), kAnsiCharset, "a\\'00b\\'7f"},
      {"space after control word", " x", kAnsiCharset, " x"},
      {"invalid utf-8 as windows-1252", "a\xff\xc3", kAnsiCharset, "a\\'ff\\'c3"},
  };
  for (const auto& c : cases) {
    TCharFormat f;
    f.charset = c.charset;
    TRichText doc;
    doc.paragraphs.push_back(Para({{c.text, f}}));
    const std::string rtf = WriteRtf(doc);
    // The run's text lies between the first \fs24, the size of a default TCharFormat, and the last
    // \par. Searching from the end passes over the \pard before the text and any earlier match.
    const size_t start = rtf.find("\\fs24") + 5;
    const size_t end = rtf.rfind("\\par");
    ASSERT_LT(start, end) << rtf;
    std::string body = rtf.substr(start, end - start);
    if (body.starts_with(' ')) body.erase(0, 1);  // the delimiter of \fs24
    EXPECT_EQ(body, c.expected) << c.name;
  }
}

// Sizes are clamped at both ends, 0 to 1 and 100000 to 3276, and the two runs stay apart because
// their clamped sizes still differ.
TEST(RtfWriter, SizeOutOfRangeIsClamped) {
  TRichText doc;
  TCharFormat tiny;
  tiny.sizeHalfPoints = 0;
  TCharFormat huge;
  huge.sizeHalfPoints = 100000;
  doc.paragraphs.push_back(Para({{"a", tiny}, {"b", huge}}));
  const auto back = ReadRtf(WriteRtf(doc));
  ASSERT_TRUE(back);
  const auto& runs = back->paragraphs.at(0).runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].format.sizeHalfPoints, 1);
  EXPECT_EQ(runs[1].format.sizeHalfPoints, 3276);
}

TEST(RtfWriter, OutputIsSevenBitAscii) {
  TRichText doc;
  doc.paragraphs.push_back(Para({{"\u00E9\u65E5\U0001F600\u00FF", Arial()}}));
  // The bytes must be taken as unsigned: where char is signed, 0xE9 would be negative and pass the
  // comparison.
  for (const unsigned char c : WriteRtf(doc)) EXPECT_LT(c, 0x80);
}

// Documents that must come back from the reader as they went into the writer.
TEST(RtfRoundTrip, ModelsSurviveWriterAndReader) {
  TCharFormat all = Arial(31);
  all.bold = all.italic = all.underline = all.strikeOut = true;
  all.colour = TColour{1, 2, 3};
  TCharFormat blue = Arial();
  blue.colour = TColour{0, 0, 255};
  TCharFormat cyrillic;
  cyrillic.fontName = "Arial";
  cyrillic.charset = 204;
  TCharFormat japanese;
  japanese.fontName = "\uFF2D\uFF33 \u660E\u671D";
  japanese.charset = 128;
  japanese.fontPitch = TFontPitch::Fixed;
  // A semicolon ends a name in the font table, so one inside the name must be written in a way
  // that does not cut it short.
  TCharFormat semicolon;
  semicolon.fontName = "Odd;Name";
  TCharFormat unnamed;
  TCharFormat symbol;
  symbol.fontName = "Symbol";
  symbol.charset = kSymbolCharset;
  symbol.fontFamily = TFontFamily::Decor;

  // No paragraphs and one empty paragraph are different models and must stay so. The list model
  // follows bullets with a plain paragraph, to show that bullet and indents end, and includes a
  // bullet without text.
  const std::vector<TRichText> models = {
      {},
      {{Para({})}},
      {{Para({}), Para({}), Para({{"x", unnamed}})}},
      {{Para({{"plain ", Arial()}, {"all", all}, {" back", Arial()}, {"blue", blue}})}},
      {{Para({{"\u041F\u0440\u0438\u0432\u0435\u0442 caf\u00E9", cyrillic}}),
        Para({{"\u65E5\u672C\u8A9E \U0001F600", japanese}}),
        Para({{"name", semicolon}, {"\u00B7", symbol}})}},
      {{Para({{"\\{}\t\u2028 \u00A0\u20AC", unnamed}})}},
      {{Para({{"one", Arial()}}, {.leftIndent = 200, .firstLineIndent = -200, .bullet = true}),
        Para({{"two", Arial()}}, {.leftIndent = 200, .firstLineIndent = -200, .bullet = true}),
        Para({{"plain", Arial()}}), Para({{"right", Arial()}}, {.alignment = TAlignment::Right}),
        Para({{"centre", Arial()}}, {.alignment = TAlignment::Centre, .leftIndent = 720}),
        Para({{"just", Arial()}}, {.alignment = TAlignment::Justify, .firstLineIndent = 360}),
        Para({}, {.bullet = true}),
        Para({{"1.", Arial()}, {"\tnumbered", all}}, {.leftIndent = 360})}},
  };
  for (const TRichText& model : models) {
    const std::string rtf = WriteRtf(model);
    const auto back = ReadRtf(rtf);
    ASSERT_TRUE(back) << rtf;
    EXPECT_EQ(*back, Normalized(model)) << rtf << "\n" << Markup(*back);
  }
}

// Random documents over characters and formats that have tripped writers before.
TEST(RtfRoundTrip, RandomDocumentsSurvive) {
  // Pieces that are risky next to each other or to a control word: a digit or "-1" could be taken
  // as its parameter, a blank as its delimiter, and "\'41" or "\par" are literal text that must
  // not come back as RTF.
  const std::vector<std::string> pieces = {
      "a",      "Z",        " ",      "  ",         "0",
      "-1",     ";",        "\\",     "{",          "}",
      "\t",     kLineBreak, "\u00E9", "\u20AC",     "\u00A0",
      "\u0081", "\u041F",   "\u65E5", "\U0001F600", "\uFFFD",
      "?",      "'",        "\\'41",  "\\par",      std::string(1, '\x01')};
  std::vector<TCharFormat> formats(6);
  formats[1].bold = true;
  formats[2].italic = formats[2].underline = true;
  formats[3].fontName = "Courier New";
  formats[3].fontPitch = TFontPitch::Fixed;
  formats[3].sizeHalfPoints = 17;
  formats[4].colour = TColour{10, 20, 30};
  formats[4].strikeOut = true;
  formats[5].fontName = "Arial";
  formats[5].charset = 161;
  // The fixed seed, with plain remainders instead of library distributions, gives the same
  // documents on every run and standard library.
  std::mt19937 random(20261222);
  for (int iteration = 0; iteration < 300; ++iteration) {
    TRichText model;
    // Counts start at 0 here and for runs and pieces, so empty documents, paragraphs and runs all
    // occur.
    const int paragraphs = static_cast<int>(random() % 5);
    for (int p = 0; p < paragraphs; ++p) {
      TParagraph para;
      para.format.alignment = static_cast<TAlignment>(random() % 4);
      para.format.bullet = random() % 3 == 0;
      para.format.leftIndent = static_cast<int>(random() % 3) * 360;
      // The cast comes before the minus because negating the unsigned random value would wrap.
      para.format.firstLineIndent = -static_cast<int>(random() % 2) * 180;
      const int runs = static_cast<int>(random() % 5);
      for (int r = 0; r < runs; ++r) {
        TRun run{{}, formats[random() % formats.size()]};
        const int length = static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i) run.text += pieces[random() % pieces.size()];
        para.runs.push_back(std::move(run));
      }
      model.paragraphs.push_back(std::move(para));
    }
    const std::string rtf = WriteRtf(model);
    const auto back = ReadRtf(rtf);
    ASSERT_TRUE(back);
    ASSERT_EQ(*back, Normalized(model)) << rtf;
  }
}

TEST(RtfRoundTrip, LineBreakSpellingsReadBackAsLineBreaks) {
  TRichText doc;
  // \r\n must count as one break; taken as two it would leave an empty line between a and b.
  doc.paragraphs.push_back(Para({{"a\r\nb\nc\rd\u2029e", {}}}));
  EXPECT_EQ(Markup(*ReadRtf(WriteRtf(doc))), "a|b|c|d|e");
}

// Every paragraph ends with the line end, even an empty one, so a document without paragraphs
// gives "" but one empty paragraph gives a single line end. The bullet prefix stands only before
// the paragraph's first line, not after a break inside it.
TEST(PlainText, ParagraphsLineBreaksAndBullets) {
  TRichText doc;
  doc.paragraphs.push_back(Para({{"one", {}}, {" two", Arial()}}));
  doc.paragraphs.push_back(Para({{"a\u2028b", {}}}, {.bullet = true}));
  doc.paragraphs.push_back(Para({}));
  EXPECT_EQ(PlainText(doc), "one two\na\nb\n\n");
  EXPECT_EQ(PlainText(doc, {.lineEnd = "\r\n", .bulletPrefix = "\u2022 "}),
            "one two\r\n\u2022 a\r\nb\r\n\r\n");
  EXPECT_EQ(PlainText(TRichText{}), "");
  // Reading the plain text back gives the paragraphs again.
  TRichText lines;
  lines.paragraphs.push_back(Para({{"first", {}}}));
  lines.paragraphs.push_back(Para({}));
  lines.paragraphs.push_back(Para({{"caf\u00E9", {}}}));
  // The final line end closes the last paragraph and must not start a fourth, empty one.
  EXPECT_EQ(ReadPlainText(PlainText(lines, {.lineEnd = "\r\n"})), lines);
}

}  // namespace
}  // namespace nv::rtf
