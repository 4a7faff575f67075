/*
 * Checks that RTF and plain-text input come out as the expected rich text, mostly by comparing a
 * compact markup string with a literal. A table of snippets drives two parameterised tests: one
 * compares the markup of the full reading, the other holds the text-only reader to the same text.
 * Separate tests look inside the document where font details, run boundaries or clamped numbers
 * matter. The rest feed damaged, deeply nested or non-RTF input and pin down what is still shown.
 * The tests share no mutable state, so they can run in any order.
 */
#include "editor/rtf/RtfReader.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichTextTesting.h"

namespace nv::rtf {
namespace {

using testing::Markup;

// A failed read is reported together with the input but does not end the test. The placeholder
// returned then fails the caller's comparison too, and the empty optional is not dereferenced.
std::string Read(std::string_view rtf) {
  const auto doc = ReadRtf(rtf);
  EXPECT_TRUE(doc.has_value()) << rtf;
  return doc ? Markup(*doc) : "<not rtf>";
}

// The RTF is held as a std::string because a snippet may contain a NUL byte. RichEditBold ends in
// one, appended as a separate one-byte string, since a literal converted through const char* would
// stop there.
struct Snippet {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string rtf;
  std::string expected;  // Markup of the result
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Snippet. Failure messages then show the case's name instead of a dump of the object's bytes.
void PrintTo(const Snippet& s, std::ostream* os) { *os << s.name; }

class RealRtf : public ::testing::TestWithParam<Snippet> {};

// In the expected markup a bracketed prefix holds paragraph properties, and angle brackets hold
// run formatting up to </>; a newline separates paragraphs and | is a line break inside one. In
// RichEditBullets, \fi-200\li200 with a \pn group gives "[* li=200 fi=-200]one": the bullet is a
// property, and the fallback text in \pntext must not show up as content. In tables, /c marks a
// paragraph that ends a cell, and /r= the end of a row followed by its cell edges.
TEST_P(RealRtf, ReadsAsTheWriterMeantIt) { EXPECT_EQ(Read(GetParam().rtf), GetParam().expected); }

// Both sides are computed from the same input and the expected markup plays no part. This catches
// the two ways of reading drifting apart, not a mistake that they share.
TEST_P(RealRtf, TextOnlyReadingGivesTheSameText) {
  EXPECT_EQ(ReadPageText(GetParam().rtf), PlainText(ReadPage(GetParam().rtf)));
}

// Shapes that Windows rich-edit controls (WordPad), Word, LibreOffice and pandoc write.
const Snippet kSnippets[] = {
    {"RichEditBold",
     std::string(
         R"rtf({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\f0\fs20 Hello \b bold\b0  world\par
}
)rtf") + std::string(1, '\0'),
     "Hello <b>bold</> world"},
    {"RichEditItalicUnderlineColour",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}
{\colortbl ;\red255\green0\blue0;\red0\green128\blue0;}
\viewkind4\uc1\pard\f0\fs20 \i it\i0  \ul under\ulnone  \cf1 red\cf2 green\cf0  \strike gone\strike0\par
})rtf",
     "<i>it</> <u>under</> <#ff0000>red</><#008000>green</> <s>gone</>"},
    {"RichEditAlignment",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Arial;}}\viewkind4\uc1\pard\qc centred\par
\pard\qr right\par
\pard\qj justified\par
\pard left\par
})rtf",
     "[C]centred\n[R]right\n[J]justified\nleft"},
    {"RichEditBullets",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset2 Symbol;}}
\viewkind4\uc1\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-200\li200\f0\fs20 one\par
{\pntext\f1\'B7\tab}two\par
\pard three\par
})rtf",
     "[* li=200 fi=-200]one\n[* li=200 fi=-200]two\nthree"},
    {"RichEditNumberedList",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}
\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}\fi-200\li200 one\par
{\pntext\f0 2.\tab}two\par
})rtf",
     "[1 li=200 fi=-200]one\n[1 li=200 fi=-200]two"},
    {"WordListTextSymbolBullet",
     R"rtf({\rtf1\ansi\ansicpg1252\uc1\deff0{\fonttbl{\f0\froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}
{\f3\froman\fcharset2\fprq2{\*\panose 05050102010706020507}Symbol;}}{\stylesheet{\ql \li0\ri0 Normal;}}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f3}\listid1}}
{\*\listoverridetable{\listoverride\listid1\ls1}}{\info{\title Notes}{\author Someone}}
{\listtext\pard\plain\f3\fs24 \loch\af3\hich\af3\dbch\af0 \'b7\tab}\pard\plain \ql \fi-360\li720\ls1\ilvl0 \f0\fs24 item\par
\pard\plain \f0\fs24 after\par
})rtf",
     "[* li=720 fi=-360]item\nafter"},
    {"WordNumberedListText",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\froman\fcharset0 Times New Roman;}}
{\listtext\pard\plain\f0 1.\tab}\pard\plain \fi-360\li720\ls2\ilvl0 \f0 first\par
})rtf",
     "[1 li=720 fi=-360]first"},
    {"LibreOfficeListText",
     R"rtf({\rtf1\ansi\deff0\adeflang1025{\fonttbl{\f0\froman\fprq2\fcharset0 Liberation Serif;}{\f1\fnil\fprq2\fcharset2 Symbol;}}
{\*\pgdsctbl{\pgdsc0\pgdscuse451\pgwsxn11906 Default Page Style;}}
{\listtext\pard\plain \u8226\'95\tab}\ilvl0\ls1 \li720\ri0\lin720\rin0\fi-360\ql{\loch item}\par
{\listtext\pard\plain\f1 \u61623\'b7\tab}\ilvl0\ls2 \li720\ri0\lin720\rin0\fi-360\ql{\loch sym}\par
\pard\plain \loch plain\par
})rtf",
     "[* li=720 fi=-360]item\n[* li=720 fi=-360]sym\nplain"},
    {"LibreOfficeUnicodeAbove32767",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Arial;}}\uc1 \u44032\'3f\u61623\'3f\u-1\'3f\par})rtf",
     "\uAC00\uF0B7\uFFFF"},
    {"PandocShape",
     R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}{\f1 \fmodern Courier;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
\widowctrl\hyphauto

{\pard \ql \f0 \sa180 \li0 \fi0 Hello {\b bold} {\i it} {\ul u} \u233? \u55357?\u56832?\par}
{\pard \ql \f0 \sa0 \li360 \fi-360 \bullet \tx360\tab a\sa180\par}
{\pard \qc \f0 \sa180 \li0 \fi0 mid\par}
})rtf",
     "Hello <b>bold</> <i>it</> <u>u</> \u00E9 \U0001F600\n[li=360 fi=-360]\u2022\ta\n[C]mid"},
    {"CodePageOfFontCharset",
     R"rtf({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset204 Arial;}{\f2\fnil\fcharset161 Arial;}}
\f1 \'cf\'f0\'e8\'e2\'e5\'f2 \f2\'e1\f0  \'e9\par})rtf",
     "\u041F\u0440\u0438\u0432\u0435\u0442 \u03B1 \u00E9"},
    {"CodePageOfAnsicpg",
     R"rtf({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil Arial;}{\f1\fnil\fcharset1 Arial;}}\f0\'cf\f1\'cf\par})rtf",
     "\u041F\u041F"},
    {"DoubleByteShiftJis",
     R"rtf({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}}\f0 \'82\'a0\'83A\'82\'a2x\par})rtf",
     "\u3042\u30A2\u3044x"},
    {"DoubleByteTrailBytesAsCharacters",  // 0x83 0x5C and 0x83 0x7B with the trail escaped
     R"rtf({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset128 M;}}\f0\'83\\\'83\{\'83\}\par})rtf",
     "\u30BD\u30DC\u30DE"},
    {"DoubleByteGbkAndBig5",
     R"rtf({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset134 SimSun;}{\f1\fnil\fcharset136 MingLiU;}}\f0\'c4\'e3\'ba\'c3\f1\'a4\'a4\par})rtf",
     "\u4F60\u597D\u4E2D"},
    {"MacRoman", R"rtf({\rtf1\mac\deff0{\fonttbl{\f0\fnil Geneva;}}\f0 caf\'8e\par})rtf",
     "caf\u00E9"},
    {"UnicodeSkipsFallback",
     R"rtf({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}}\uc1\u1055?\u1088?{\uc2\u12354\'82\'a0}x{\uc0\u1055 y}\u8364\'80z\par})rtf",
     "\u041F\u0440\u3042x\u041Fy\u20ACz"},
    {"SpecialCharacters",
     R"rtf({\rtf1\ansi \lquote a\rquote  \ldblquote b\rdblquote  c\emdash d\endash e\bullet f\~g\-h\_i\\j\{k\}l\tab m\line n\par})rtf",
     "\u2018a\u2019 \u201Cb\u201D c\u2014d\u2013e\u2022f\u00A0g\u00ADh\u2011i\\j{k}l\tm|n"},
    {"PlainResetsCharacterFormat",
     R"rtf({\rtf1\ansi{\colortbl;\red1\green2\blue3;}\b\i\ul\cf1 all\plain  none\par})rtf",
     "<b,i,u,#010203>all</> none"},
    {"PardResetsParagraphFormat", R"rtf({\rtf1\ansi\qc\li100\fi50 a\par b\par\pard c\par})rtf",
     "[C li=100 fi=50]a\n[C li=100 fi=50]b\nc"},
    {"GroupsRestoreFormat", R"rtf({\rtf1\ansi a{\b b{\i c}d}e\par})rtf",
     "a<b>b</><b,i>c</><b>d</>e"},
    {"KeptAndSkippedDestinations",
     R"rtf({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}
{\header head}{\footer foot}{\*\unknowndest hidden{\nested x}}{\pict\wmetafile8\picw10 0123456789abcdef}
{\*\shppict{\pict\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}{\footnote note}
{\*\bkmkstart mark}a{\*\bkmkend mark}b\par})rtf",
     "{header}{footer}{pict}{png 0x0}{footnote}{bkmkstart}a{bkmkend}b"},
    {"FieldResultShown",
     R"rtf({\rtf1\ansi see {\field{\*\fldinst{HYPERLINK "http://example.org"}}{\fldrslt{\ul link}}} and {\field{\fldinst PAGE}{\fldrslt 7}}\par})rtf",
     "see <u,fld=HYPERLINK \"http://example.org\">link</> and <fld=PAGE>7</>"},
    {"UprTakesUnicodeTwin", R"rtf({\rtf1\ansi a{\upr{ansi ?}{\*\ud{uni \u1055?}}}b\par})rtf",
     "auni \u041Fb"},
    {"BinaryOfAPictureKept",
     std::string(R"rtf({\rtf1\ansi a{\pict\bin5 )rtf") + "{}\\\x01\xff" +
         R"rtf(}b{\bin2 }{}c\par})rtf",
     "a{pict}bc"},
    {"HiddenTextKept", R"rtf({\rtf1\ansi a{\v hidden}b\v c\v0 d\par})rtf",
     "a<v>hidden</>b<v>c</>d"},
    {"TableCells",
     R"rtf({\rtf1\ansi\pard\intbl a\cell b\cell\cell\pard\intbl{\trowd\cellx100\cellx200\cellx300\row}\pard\intbl\cell\cell\row\pard after\par})rtf",
     "[T]a/c\n[T]b/c\n[T]/c/r=100,200,300,\n[T]/c\n[T]/c/r=100,200,300,\nafter"},
    {"PandocTableCellsEndingInPar",  // a cell's \par before its \cell is a paragraph of its own
     R"rtf({\rtf1\ansi{
\trowd\cellx4320\cellx8640\intbl{{{\pard\intbl a\par}\cell}{{\pard\intbl b\par}\cell}}\intbl\row}
{\trowd\cellx4320\cellx8640\intbl{{{\pard\intbl 1\par}\cell}{{\pard\intbl 2\par}\cell}}\intbl\row}
{\pard after\par}})rtf",
     "[T]a\n[T]/c\n[T]b\n[T]/c/r=4320,8640,\n[T]1\n[T]/c\n[T]2\n[T]/c/r=4320,8640,\nafter"},
    {"BackslashNewlineIsParagraph", "{\\rtf1\\ansi a\\\r\nb}", "a\nb"},
    {"HexCaseAndLiteralHighBytes", "{\\rtf1\\ansi \\'E9\\'e9\xe9\\par}", "\u00E9\u00E9\u00E9"},
    {"Cp1252UnassignedBytes", R"rtf({\rtf1\ansi \'81\'80\par})rtf", "\u0081\u20AC"},
    {"DecodedLineEndsAreLineBreaks", R"rtf({\rtf1\ansi a\'0d\'0ab\u8233?c\u10?d\'0de\par})rtf",
     "a|b|c|d|e"},
    {"LastParagraphWithoutPar", R"rtf({\rtf1\ansi one\par two})rtf", "one\ntwo"},
    {"EmptyParagraphs", R"rtf({\rtf1\ansi \par\par x\par})rtf", "\n\nx"},
    {"SectionAndPageBreaks", R"rtf({\rtf1\ansi a\par\sect b\page c\par})rtf", "a\nb\nc"},
};

// The last argument names the instances after the snippets, as in
// Shapes/RealRtf.ReadsAsTheWriterMeantIt/RichEditBold. Without it they would be numbered, and
// inserting a row would shift the names of those after it.
INSTANTIATE_TEST_SUITE_P(Shapes, RealRtf, ::testing::ValuesIn(kSnippets),
                         [](const auto& info) { return std::string(info.param.name); });

// The \panose and \falt groups nested in the second entry must leave its name whole: the text on
// both sides of a nested group counts, the text inside does not.
TEST(RtfReader, FontTableGivesFaceFamilyPitchAndCharset) {
  const auto doc = ReadRtf(
      R"rtf({\rtf1\ansi\deff1{\fonttbl{\f0\fswiss\fprq2\fcharset0 Arial;}{\f1\froman\fcharset204{\*\panose 0202}Times New Roman{\*\falt Times};}
{\f2\fmodern\fprq1 Courier New;}}\f0\fs20 a\f2\fs17 b\plain c\par})rtf");
  // An assertion and not an expectation, because the lines below dereference the result.
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->paragraphs.size(), 1u);
  const auto& runs = doc->paragraphs[0].runs;
  // The changes at \f2 and at \plain split the text into three runs, one letter in each.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].format.fontName, "Arial");
  EXPECT_EQ(runs[0].format.fontFamily, TFontFamily::Swiss);
  EXPECT_EQ(runs[0].format.fontPitch, TFontPitch::Variable);
  EXPECT_EQ(runs[0].format.charset, 0);
  // \fs counts half points and the model keeps that unit, so \fs20 is 10 points and the \fs17
  // below is 8.5 points without rounding.
  EXPECT_EQ(runs[0].format.sizeHalfPoints, 20);
  EXPECT_EQ(runs[1].format.fontName, "Courier New");
  EXPECT_EQ(runs[1].format.fontPitch, TFontPitch::Fixed);
  // None given: the character set of the document's code page, whose bytes the font has.
  EXPECT_EQ(runs[1].format.charset, kAnsiCharset);
  EXPECT_EQ(runs[1].format.sizeHalfPoints, 17);
  // \plain takes the default font (\deff1) and 12 points.
  EXPECT_EQ(runs[2].format.fontName, "Times New Roman");
  // The character set comes along with the default font's table entry; \plain does not put it back
  // to that of the document.
  EXPECT_EQ(runs[2].format.charset, 204);
  EXPECT_EQ(runs[2].format.sizeHalfPoints, 24);
}

// \fcharset128 comes before the name in its entry, so the name's bytes are taken in pairs: eight
// escaped bytes give four characters, with the plain space between them kept. The document names
// no code page, so the font's own character set has to decide.
TEST(RtfReader, FontNameDecodedInItsCharset) {
  const auto doc = ReadRtf(
      R"rtf({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}}\f0 x})rtf");
  ASSERT_TRUE(doc);
  // Access through at() throws when a paragraph or run is missing, which the test framework
  // reports as a failure instead of reading out of bounds.
  EXPECT_EQ(doc->paragraphs.at(0).runs.at(0).format.fontName, "\uFF2D\uFF33 \u660E\u671D");
}

// Private-use characters stand for symbols in a symbol font's text, not in a font's name,
// whatever font is current while the table is read.
TEST(RtfReader, PrivateUseCharacterInAFontNameIsKept) {
  const auto doc = ReadRtf(
      R"rtf({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset2 Symbol;}{\f1\fnil \u-3913?x;}}\f1 t\f0 \u-3913?})rtf");
  ASSERT_TRUE(doc);
  const auto& runs = doc->paragraphs.at(0).runs;
  EXPECT_EQ(runs.at(0).format.fontName, "\uF0B7x");
  EXPECT_EQ(runs.at(1).text, "\u00B7");
}

// A table that opens with a lone semicolon has an empty entry 0, which stands for the automatic
// colour. Here entry 0 is a real black and entry 1 blue, so the first letter must carry an
// explicit #000000, while \cf7 leaves the last letter without a colour.
TEST(RtfReader, ColourTableWithoutAutoEntryAndOutOfRangeIndex) {
  // \cf0 names the first entry when it is a colour; an index past the table is automatic.
  EXPECT_EQ(
      Read(
          R"rtf({\rtf1{\colortbl\red0\green0\blue0;\red0\green0\blue255;}\cf0 k\cf1 b\cf7 a\par})rtf"),
      "<#000000>k</><#0000ff>b</>a");
}

TEST(RtfReader, NotRtfIsNone) {
  // The signature has to start at the very first byte: a leading space or a UTF-8 byte order mark
  // is enough to refuse the input, as is a missing backslash or a cut-off \rtf. IsRtf and ReadRtf
  // must agree on each of these.
  for (const char* text :
       {"", "plain", " {\\rtf1 x}", "{\\rt", "{rtf1}", "\xef\xbb\xbf{\\rtf1 x}"}) {
    EXPECT_FALSE(IsRtf(text)) << text;
    EXPECT_FALSE(ReadRtf(text)) << text;
  }
  EXPECT_TRUE(IsRtf("{\\rtf1}"));
}

// The spare line ends after the closing brace must not become empty paragraphs, which the markup
// would show as trailing newlines.
TEST(RtfReader, PageTextFormWithTrailingLineEnds) {
  // A page read from a file holds the stored text, which already ends in CR LF, plus one more.
  EXPECT_EQ(Markup(ReadPage("{\\rtf1\\ansi {\\b x}\\par\r\n}\r\n\r\n")), "<b>x</>");
}

TEST(RtfReader, DamagedInputShowsWhatItCan) {
  const struct {
    const char* name;
    std::string rtf;
    std::string expected;
  } cases[] = {
      {"unclosed groups", "{\\rtf1\\ansi abc\\par {\\b def", "abc\n<b>def</>"},
      {"extra closing braces", "{\\rtf1 a}}}b", "a"},
      {"truncated hex", "{\\rtf1 a\\'", "a"},
      {"bad hex", "{\\rtf1 a\\'zzb}", "azzb"},
      {"backslash at end", "{\\rtf1 a\\", "a"},
      {"truncated control word", "{\\rtf1 a\\b", "a"},
      {"binary past the end", "{\\rtf1 a\\bin999999999 xyz}", "a"},
      {"negative binary count", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"lone high surrogate", "{\\rtf1 \\u-10179?x}", "\uFFFDx"},
      {"lone low surrogate", "{\\rtf1 \\u-8704?x}", "\uFFFDx"},
      {"two high surrogates", "{\\rtf1 \\u-10179?\\u-10179?\\u-8704?}", "\uFFFD\U0001F600"},
      {"unicode out of range", "{\\rtf1 \\u99999999?\\u-99999?x}", "\uFFFD\uFFFDx"},
      {"incomplete double byte", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'82}", "\uFFFD"},
      {"invalid double byte", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'82\\'20x}",
       "\uFFFD x"},
      {"unknown code page", "{\\rtf1\\ansi\\ansicpg99999 \\'e9}", "\u00E9"},
      {"utf-8 code page with a malformed byte", "{\\rtf1\\ansi\\ansicpg65001 \\'e9x\\'c3\\'a9}",
       "\u00E9x\u00E9"},
      {"huge uc", "{\\rtf1 {\\uc99999999\\u1055 abc}d}", "\u041Fd"},
      {"star without word", "{\\rtf1 a{\\* b}c}", "a bc"},
      {"font table without semicolon", "{\\rtf1{\\fonttbl{\\f0 Arial}}\\f0 x}", "x"},
  };
  // The expectation does not stop the loop, so one run shows every case that fails; the name tells
  // them apart.
  for (const auto& c : cases) EXPECT_EQ(Read(c.rtf), c.expected) << c.name;
}

// Numbers are limited in two stages. The tokenizer first brings a parameter into the range of int,
// then the reader applies its own limits, so \fi99999, which fits an int, still ends at 31680. The
// letters a, b and c land in a single run because the ignored sizes leave the format unchanged.
TEST(RtfReader, AbsurdNumbersAreClamped) {
  const auto doc =
      ReadRtf("{\\rtf1 \\fs99999999999999999\\li-99999999999\\fi99999 a\\fs0 b\\fs-4 c\\par}");
  ASSERT_TRUE(doc);
  const TParagraph& para = doc->paragraphs.at(0);
  EXPECT_EQ(para.runs.at(0).format.sizeHalfPoints, 3276);
  EXPECT_EQ(para.runs.at(0).text, "abc");  // \fs0 and negative sizes leave the size alone
  // The indent limit is symmetric: a huge negative value stops at the same distance from zero as a
  // positive one.
  EXPECT_EQ(para.format.leftIndent, -31680);
  EXPECT_EQ(para.format.firstLineIndent, 31680);
}

// A reader that called itself for each open brace could run out of stack at this depth. The \b is
// set in the innermost group, so the y after the closing braces must be plain again, which shows
// that the format is restored through all the levels.
TEST(RtfReader, DeepNestingKeepsText) {
  const size_t depth = 100000;
  std::string rtf = "{\\rtf1\\ansi ";
  rtf += std::string(depth, '{') + "\\b x" + std::string(depth, '}') + "y}";
  EXPECT_EQ(Read(rtf), "<b>x</>y");
  // Never closed at all.
  EXPECT_EQ(Read("{\\rtf1 " + std::string(depth, '{') + "z"), "z");
}

TEST(RtfReader, FallbackCountsHexBytesAndControlWords) {
  // \uc2: the two bytes of the double-byte fallback are skipped; a group end stops the skip.
  EXPECT_EQ(Read("{\\rtf1 {\\uc2\\u12354\\'82\\'a0}{\\uc3\\u12354 a}b}"), "\u3042\u3042b");
}

// A CR LF pair, a lone CR and a lone LF each end a paragraph, and the last line end opens no new
// one: "a\r\rb\r\n\r\n" is a, empty, b, empty. Bytes that are valid UTF-8 are read as such; a lone
// 0xE9 is not valid and falls back to Windows-1252.
TEST(ReadPage, PlainTextWhenNotRtf) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"one\r\ntwo\r\n", "one\ntwo"},
      {"one\ntwo", "one\ntwo"},
      {"a\r\rb\r\n\r\n", "a\n\nb\n"},
      {"a\u2029b\u2028c", "a\nb|c"},                 // paragraph and line separators
      {"caf\xe9", "caf\u00E9"},                      // Windows-1252
      {"caf\xc3\xa9", "caf\u00E9"},                  // UTF-8
      {"  {\\rtf1 {\\b x}}", "  {\\rtf1 {\\b x}}"},  // not at the start: plain text
  };
  for (const auto& c : cases) {
    const TRichText doc = ReadPage(c.bytes);
    EXPECT_EQ(Markup(doc), c.expected) << c.bytes;
    for (const TParagraph& para : doc.paragraphs) {
      // Plain text must not pick up any formatting, so its runs have to equal a
      // default-constructed format in every field, including those that the markup leaves out.
      for (const TRun& run : para.runs) EXPECT_EQ(run.format, TCharFormat{});
    }
  }
  // The paragraph count is checked separately because the markup of no paragraphs and that of one
  // empty paragraph look the same.
  EXPECT_EQ(ReadPage("").paragraphs.size(), 0u);
  EXPECT_EQ(ReadPage("x\r\n").paragraphs.size(), 1u);
}

}  // namespace
}  // namespace nv::rtf
