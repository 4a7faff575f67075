// Each construct of a page, read from a small RTF snippet, written and read again.
#include <gtest/gtest.h>

#include <string>

#include "editor/rtf/Field.h"
#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"

namespace nv::rtf {
namespace {

using testing::Markup;

// One row of the table below. `name` also becomes part of the GoogleTest test name, so it has to
// be unique and hold only letters, digits and underscores.
struct Construct {
  const char* name;
  std::string rtf;
  std::string expected;  // Markup of what is read
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Construct. A failing case is then reported by its name and not by a dump of the struct's bytes.
void PrintTo(const Construct& c, std::ostream* os) { *os << c.name; }

// The leading :: matters: within nv::rtf a bare testing:: names nv::rtf::testing, the home of
// Markup, and not GoogleTest.
class Constructs : public ::testing::TestWithParam<Construct> {};

// The Markup comparison pins what the snippet means. The second one compares the models
// themselves, since Markup leaves out font names, sizes and picture bytes. The written RTF need
// not look like the snippet; only the model read back from it has to agree.
TEST_P(Constructs, ReadWrittenAndReadAgainToTheSameModel) {
  const auto first = ReadRtf(GetParam().rtf);
  ASSERT_TRUE(first);
  EXPECT_EQ(Markup(*first), GetParam().expected);
  const std::string written = WriteRtf(*first);
  const auto second = ReadRtf(written);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first) << written;
}

// Compares the two routes to plain text with each other and with no fixed string. What the text
// itself should be needs a test of its own, as the one for tables further down.
TEST_P(Constructs, TextOnlyReadingGivesTheSameText) {
  EXPECT_EQ(ReadPageText(GetParam().rtf), PlainText(ReadPage(GetParam().rtf)));
}

// Has to stay above kConstructs, whose PngPicture row uses it during static initialisation:
// objects of one source file are initialised in the order of their definitions.
const std::string kPng = "89504e470d0a1a0a0000000d49484452000000040000000308020000009412f6";

// Pictures show their goal size times the scale: 600 at 50% and 450 at 200% give 300x900. Without
// goals, 10 by 20 pixels give 150x300, which is 15 twips a pixel. In the table case, "b\par b2" is
// one cell of two paragraphs, so only b2 carries /c, and only the last paragraph of a row carries
// the edges. The list cases take bullet or number style from the marker text: "iv." gives i and
// "a)" gives a.
const Construct kConstructs[] = {
    {"Superscript", R"({\rtf1\ansi x{\super 2} H{\sub 2}O a\super b\nosupersub c\par})",
     "x<sup>2</> H<sub>2</>O a<sup>b</>c"},
    {"Caps", R"({\rtf1\ansi {\scaps small} {\caps all}\par})", "<sc>small</> <caps>all</>"},
    {"Hidden", R"({\rtf1\ansi a{\v secret}b\par})", "a<v>secret</>b"},
    {"Highlight",
     R"({\rtf1\ansi{\colortbl;\red255\green255\blue0;\red0\green255\blue0;}{\highlight1 hl} {\cb2 cb} {\chcbpat1 pat}{\highlight0 none}\par})",
     "<bg#ffff00>hl</> <bg#00ff00>cb</> <bg#ffff00>pat</>none"},
    {"Hyperlink",
     R"({\rtf1\ansi see {\field{\*\fldinst{HYPERLINK "https://example.com/a?b=1"}}{\fldrslt{\ul site}}} now\par})",
     "see <u,fld=HYPERLINK \"https://example.com/a?b=1\">site</> now"},
    {"OtherFieldKeepsInstruction",
     R"({\rtf1\ansi {\field{\*\fldinst DATE \\@ "d MMMM"}{\fldrslt 22 December}}\par})",
     "<fld=DATE \\@ \"d MMMM\">22 December</>"},
    {"FieldWithoutResultKept", R"({\rtf1\ansi page {\field{\*\fldinst PAGE}} end\par})",
     "page {field} end"},
    {"PngPicture",
     "{\\rtf1\\ansi "
     "a{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\\picscalex50\\picscaley200 " +
         kPng + "}b\\par}",
     "a{png 300x900}b"},
    {"JpegPictureInShpPict",
     R"({\rtf1\ansi {\*\shppict{\pict\jpegblip\picw10\pich20 ffd8ffe0}}{\nonshppict{\pict\wmetafile8 0100}}\par})",
     "{jpeg 150x300}"},
    {"MetafileKeptAsRead",
     R"({\rtf1\ansi x{\pict\wmetafile8\picw2540\pich1270\picwgoal1440\pichgoal720 0100090000}y\par})",
     "x{pict}y"},
    {"Table",
     R"({\rtf1\ansi\trowd\cellx1000\cellx3000\pard\intbl a\cell b\par b2\cell\row
\trowd\cellx1000\cellx3000\pard\intbl c\cell\cell\row\pard after\par})",
     "[T]a/c\n[T]b\n[T]b2/c/r=1000,3000,\n[T]c/c\n[T]/c/r=1000,3000,\nafter"},
    {"BulletLevelsAndGlyphs",
     R"({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}{\f1\fnil\fcharset2 Symbol;}}
{\listtext\f0 o\tab}\pard\ls1\ilvl1\li1440\fi-360 sub\par
{\listtext\f0 \u8226\'95\tab}\pard\ls1\ilvl0\li720\fi-360 top\par
{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\pard\li720\fi-360 rich\par})",
     "[* lvl=1 glyph=o li=1440 fi=-360]sub\n[* li=720 fi=-360]top\n[* li=720 fi=-360]rich"},
    {"NumberedLists",
     R"({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}}
{\listtext\f0 1.\tab}\pard\ls2\ilvl0\li720\fi-360 one\par
{\listtext\f0 a)\tab}\pard\ls2\ilvl1\li1440\fi-360 sub\par
{\listtext\f0 iv.\tab}\pard\ls3\ilvl0\li720\fi-360 roman\par
\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pnindent0\pnstart1\pnucltr{\pntxta .}}\li360 rich\par})",
     "[1 li=720 fi=-360]one\n[a lvl=1 li=1440 fi=-360]sub\n[i li=720 fi=-360]roman\n[A "
     "li=360]rich"},
    {"KeptDestinationsAtTheirPlace",
     R"({\rtf1\ansi\pard a{\super\chftn}{\*\footnote\pard{\super\chftn} note}b{\*\atnid me}\chatn{\*\annotation comment}c
{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt box}}}{\*\unknownthing x{y}}d\par})",
     "a<sup>{chftn}</>{footnote}b{atnid}{chatn}{annotation}c{shp}{unknownthing}d"},
    {"EastAsianRunTakesAssociatedProperties",
     R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset134 SimSun;}}\f0\fs24 a{\dbch\af1\ab\afs32 \u20013?\u25991?} b\par})",
     "a<b>\u4E2D\u6587</> b"},
    {"ComplexRunTakesAssociatedProperties",
     R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f2\fnil\fcharset178 Arial;}}\f0 x{\rtlch\af2\ai\afs28 \u1605?\u1585?}\par})",
     "x<i>\u0645\u0631</>"},
    {"CharactersThatTheShowingProgramFillsIn",
     R"({\rtf1\ansi page \chpgn  of {\field{\*\fldinst NUMPAGES}{\fldrslt 3}}, \chdate\par})",
     "page {chpgn} of <fld=NUMPAGES>3</>, {chdate}"},
    {"HeadersFootersObjectsAndTextBoxesKept",
     R"({\rtf1\ansi\pard a{\header\pard head\par}{\footerr foot}{\object\objemb{\*\objdata 0102}{\result x}}{\*\do\dobxcolumn{\dptxbx{\dptxbxtext box}}}b{\shpgrp{\shp{\*\shpinst{\shptxt in a box}}}}c\par})",
     "a{header}{footerr}{object}{do}b{shpgrp}c"},
    // Faults once seen against LibreOffice.
    {"FontWithoutCharsetTakesTheDocumentCodePage",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil Arial;}}\f0 \'cf\'f0\'e8 caf\'e9\par})",
     "\u041F\u0440\u0438 caf\u0439"},
    {"BytesUnderAnAssociatedFontTakeItsCodePage",
     R"({\rtf1\ansi{\fonttbl{\f0\froman\fcharset0 Times;}{\f1\fbidi\fcharset177 David;}}\f0 {\rtlch\af1 \'f9\'ec\'e5\'ed} \'e9\par})",
     "\u05E9\u05DC\u05D5\u05DD \u00E9"},
    {"ParagraphWordsOfAGroupClosedBeforePar",
     R"({\rtf1\ansi {\qr right}\par {\qc\li200 a}{b}\par next\par})",
     "[R]right\n[C li=200]ab\nnext"},
};

// The last argument turns each row's name into the test name, giving
// Page/Constructs.ReadWrittenAndReadAgainToTheSameModel/Table and the like in place of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Page, Constructs, ::testing::ValuesIn(kConstructs),
                         [](const auto& info) { return std::string(info.param.name); });

// Face and size are checked on the runs because Markup shows neither. The \dbch words stand in no
// group of their own, so "a" has to keep \f0\fs20 although they follow it directly.
TEST(Constructs, AssociatedSizeAndFaceOfAnEastAsianRun) {
  const auto doc = ReadRtf(
      R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset134 SimSun;}}\f0\fs20 a\dbch\af1\ab\afs32 \u20013?\par})");
  ASSERT_TRUE(doc);
  const auto& runs = doc->paragraphs.at(0).runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].format.fontName, "Arial");
  EXPECT_EQ(runs[0].format.sizeHalfPoints, 20);
  EXPECT_EQ(runs[1].format.fontName, "SimSun");
  EXPECT_EQ(runs[1].format.sizeHalfPoints, 32);
  EXPECT_TRUE(runs[1].format.bold);
}

TEST(Constructs, PictureDataAndSizesSurvive) {
  const auto doc = ReadRtf("{\\rtf1\\ansi{\\pict\\pngblip\\picw4\\pich3\\picwgoal60\\pichgoal45 " +
                           kPng + "}\\par}");
  ASSERT_TRUE(doc);
  const auto& object = doc->paragraphs.at(0).runs.at(0).object;
  ASSERT_TRUE(object && object->picture);
  // Two hex digits make one byte, hence half the length of the string.
  EXPECT_EQ(object->picture->data.size(), kPng.size() / 2);
  EXPECT_EQ(object->picture->data.substr(1, 3), "PNG");
  EXPECT_EQ(object->picture->pixelWidth, 4);
  EXPECT_EQ(object->picture->goalHeight, 45);
}

// Hex digits as other programs lay them out: lines of any length, a byte's digits split
// between lines, blanks and stray characters between them, an odd digit at the end.
TEST(Constructs, PictureHexReadWhereverItsDigitsStand) {
  // The digits in order are 89 50 4E 47 0d 0A and a single 1. The z, the blanks and the line ends
  // are skipped without breaking a pair, both letter cases count, and the unpaired 1 gives no
  // byte.
  const auto doc = ReadRtf("{\\rtf1\\ansi{\\pict\\pngblip 8\r\n95 04E\r\n4z7\t0\r\nd0A1}\\par}");
  ASSERT_TRUE(doc);
  const auto& object = doc->paragraphs.at(0).runs.at(0).object;
  ASSERT_TRUE(object && object->picture);
  EXPECT_EQ(object->picture->data, "\x89PNG\r\n");
}

// The group holds words that the reader knows well, such as \plain, \super and \b. Finding the
// very same string in the output shows that a kept group is copied and not rebuilt from a model.
TEST(Constructs, KeptGroupWrittenBackByteForByte) {
  const std::string footnote = "{\\*\\footnote\\pard\\plain{\\super\\chftn} caf\\'e9 {\\b note}}";
  const auto doc = ReadRtf("{\\rtf1\\ansi\\pard a" + footnote + "b\\par}");
  ASSERT_TRUE(doc);
  const std::string written = WriteRtf(*doc);
  EXPECT_NE(written.find(footnote), std::string::npos) << written;
}

// The word HYPERLINK has to stand alone, \l turns into a leading #, and the \o tip is passed over.
// In the file address the raw literal has doubled backslashes and the expected one single, so
// reading halves them. The last line needs LinkInstruction and LinkAddress to agree on how quotes
// are escaped.
TEST(Constructs, LinkAddresses) {
  EXPECT_EQ(LinkAddress(R"(HYPERLINK "https://example.com/x")"), "https://example.com/x");
  EXPECT_EQ(LinkAddress(R"( HYPERLINK  https://example.com )"), "https://example.com");
  EXPECT_EQ(LinkAddress(R"(HYPERLINK \l "part2")"), "#part2");
  EXPECT_EQ(LinkAddress(R"(HYPERLINK "file:///C:\\notes\\a.txt" \o "tip")"),
            "file:///C:\\notes\\a.txt");
  EXPECT_EQ(LinkAddress("PAGE"), "");
  EXPECT_EQ(LinkAddress("HYPERLINKS x"), "");
  EXPECT_EQ(LinkAddress(LinkInstruction("https://a.org/\"q\"")), "https://a.org/\"q\"");
}

// The last cell of a row ends in a line feed and not a tab. Hidden text counts, which gives "bc",
// and a picture adds no character, which gives "xy".
TEST(Constructs, PlainTextOfATableHasACellPerTabAndARowPerLine) {
  const auto doc = ReadRtf(
      R"({\rtf1\ansi\trowd\cellx1000\cellx2000\pard\intbl a\cell b{\v c}\cell\row\pard x{\pict\pngblip 00}y\par})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(PlainText(*doc), "a\tbc\nxy\n");
}

// Faults once seen in LibreOffice's view of our pages.
TEST(LibreOfficeFaults, FontWithoutCharsetIsWrittenWithTheCharsetOfItsBytes) {
  // The charset written follows the code page the bytes were read in: 0 without \ansicpg, 204 with
  // 1251.
  const auto doc = ReadRtf(R"({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}}\f0 caf\'e9\par})");
  ASSERT_TRUE(doc);
  const std::string written = WriteRtf(*doc);
  EXPECT_NE(written.find("\\fcharset0 Arial;"), std::string::npos) << written;
  EXPECT_NE(written.find("caf\\'e9"), std::string::npos) << written;
  const auto cyrillic =
      ReadRtf(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil Arial;}}\f0 \'cf\par})");
  ASSERT_TRUE(cyrillic);
  const std::string cyrillicWritten = WriteRtf(*cyrillic);
  EXPECT_NE(cyrillicWritten.find("\\fcharset204 Arial;"), std::string::npos) << cyrillicWritten;
  TRichText typed;
  typed.paragraphs.push_back({{}, {{"caf\u00E9", TCharFormat{.charset = kDefaultCharset}}}});
  // This search also matches longer numbers such as \fcharset134, so the typed text has to stay
  // free of fonts with those charsets.
  EXPECT_EQ(WriteRtf(typed).find("\\fcharset1"), std::string::npos);
}

TEST(LibreOfficeFaults, TextWithoutAFaceIsWrittenInTheDefaultFace) {
  TRichText typed;
  typed.paragraphs.push_back({{}, {{"typed", TCharFormat{}}}});
  const std::string written = WriteRtf(typed, {.defaultFontName = "DejaVu Sans"});
  EXPECT_NE(written.find("\\fcharset0 DejaVu Sans;}"), std::string::npos) << written;
  // A font entry with an empty name would end in " ;}".
  EXPECT_EQ(written.find(" ;}"), std::string::npos) << written;
}

// Both runs share one format, yet the writer has to introduce each with the word of its script,
// \dbch or \rtlch. Italic is written as an explicit \ai0.
TEST(LibreOfficeFaults, AssociatedPropertiesAreWrittenForEastAsianAndComplexRuns) {
  TRichText page;
  const TCharFormat bold16{.fontName = "SimSun", .sizeHalfPoints = 32, .bold = true};
  page.paragraphs.push_back({{}, {{"\u4E2D\u6587", bold16}, {"\u0645\u0631", bold16}}});
  const std::string written = WriteRtf(page);
  EXPECT_NE(written.find("\\dbch\\af0\\afs32\\ab\\ai0"), std::string::npos) << written;
  EXPECT_NE(written.find("\\rtlch\\af0\\afs32\\ab\\ai0"), std::string::npos) << written;
  // Two neighbouring runs of equal format come back from the reader as one, so the page has to be
  // normalised before it is compared.
  EXPECT_EQ(*ReadRtf(written), testing::Normalized(page));
}

// \f0 stays the run's font throughout, so the bytes can only get their code page from \af1 or
// \af2. The final \'e9 shows that the end of the group brings back the code page of \f0. The bars
// are plain characters of the snippet, not the line breaks of Markup.
TEST(LibreOfficeFaults, BytesUnderAnAssociatedFontTakeItsCodePage) {
  // Hebrew and Arabic as older Word files write them: the face only in \af.
  const auto doc = ReadRtf(
      R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\froman\fcharset0 Times;}{\f1\fbidi\fcharset177 David;}{\f2\fbidi\fcharset178 Arial;}}
\f0 {\rtlch\af1 \'f9\'ec\'e5\'ed}|{\rtlch\af2 \'e3\'d1}|\'e9\par})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Markup(*doc), "\u05E9\u05DC\u05D5\u05DD|\u0645\u0631|\u00E9");
}

// The group that sets \qr or \qc is closed by the time \par ends the paragraph, and the alignment
// still has to count. "next" stands between the two to show that \qr does not reach past its own
// paragraph.
TEST(LibreOfficeFaults, ParagraphPropertiesOfAGroupClosedBeforePar) {
  const auto doc = ReadRtf(R"({\rtf1\ansi {\qr right}\par next\par {\qc\li200 a}{b}\par})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Markup(*doc), "[R]right\nnext\n[C li=200]ab");
}

}  // namespace
}  // namespace nv::rtf
