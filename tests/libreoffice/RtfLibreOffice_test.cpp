// Our RTF read by LibreOffice, the reference reader and writer of RTF. One page holding every
// construct that the pane writes is converted by soffice to text and to its own RTF: the text
// must hold every word of the page in order, and LibreOffice's RTF, read by our reader, must
// give each run's attributes, each picture's size, each table's rows and cells, each link's
// address and each footnote's and comment's text. A page in the forms that other programs write
// must read as LibreOffice reads it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/rtf/Field.h"
#include "editor/rtf/KeptText.h"
#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"
#include "editor/rtf/TableLayout.h"
#include "platform/text/AnsiText.h"
#include "tests/libreoffice/LibreOfficeView.h"

namespace nv::rtf {
namespace {

using nv::testing::FormatOfText;
using nv::testing::TLibreOfficeView;
using nv::testing::ViewInLibreOffice;

// A 4 by 3 PNG picture.
const char kPngHex[] =
    "89504e470d0a1a0a0000000d49484452000000040000000308020000003b9639910000001049444154789c63"
    "f8cfc000470c383900f5310bf5357bfb820000000049454e44ae426082";

// Every construct that the pane writes, each attributed run with a word of its own.
std::string Page() {
  const std::string rtf =
      std::string(
          R"({\rtf1\ansi{\fonttbl{\f0\fnil Arial;}{\f1\fnil\fcharset134 SimSun;}{\f2\fnil\fcharset178 Arial;}{\f3\fnil\fcharset0 Courier New;}}
{\colortbl;\red255\green0\blue0;\red255\green255\blue0;}
\pard\f0\fs24 plain {\b boldword} {\i italicword} {\ul underword} {\strike struckword} {\cf1 redword} {\highlight2 markedword}\par
\pard x{\super superword} H{\sub subword}O {\scaps smallword} {\caps capsword} {\v hiddenword} caf\'e9 {\f3\fs20 courierword}\par
\pard\qc centredword\par
\pard noted {\super\chftn}{\*\footnote\pard\plain{\super\chftn} footnoteword here} and commented{\*\atnid me}{\*\atnauthor Me}\chatn{\*\annotation\pard\plain commentword there}\par
\pard see {\field{\*\fldinst HYPERLINK "https://example.com/a?b=1"}{\fldrslt linkword}} and {\field{\*\fldinst HYPERLINK "https://example.org/"}{\fldrslt otherlink}}\par
\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt\pnindent0{\pntxtb\'b7}}\li720\fi-360 bulletword\par
\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pnindent0\pnstart1\pndec{\pntxta .}}\li720\fi-360 numberword\par
\trowd\cellx2000\cellx5000\pard\intbl cellone\cell celltwo\cell\row
\trowd\cellx2000\cellx5000\pard\intbl cellthree\cell cellfour\cell\row
\pard picture {\pict\pngblip\picw4\pich3\picwgoal1200\pichgoal900 )") +
      kPngHex + R"(} end\par
\pard {\f1\b\fs32 \u20013?\u25991?} {\f2\fs28\i \u1605?\u1585?\u1581?\u1576?\u1575?}\par
})";
  auto model = ReadRtf(rtf);
  if (!model) return {};
  // Typed text without a face of its own, and a face of the default character set.
  model->paragraphs.push_back(
      {{},
       {{"typedword ", TCharFormat{}},
        {"cr\u00E8me", TCharFormat{.fontName = "Arial", .charset = kDefaultCharset}}}});
  return WriteRtf(*model, {.defaultFontName = "DejaVu Sans"});
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = text::DecodeUtf8(text, pos);
    if (cp <= ' ' || cp == 0xA0 || cp == 0x2028) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      text::AppendUtf8(word, cp);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A page as other programs write it: paragraph words in a group closed before \par, a font
// without \fcharset, a CJK run with its associated properties. (Hebrew bytes under a face that
// only \rtlch\af names are left out: LibreOffice decodes them in the document's code page.)
const char kForeign[] =
    R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\froman Times;}{\f1\fnil\fcharset134 SimSun;}}
\f0 caf\'e9 {\dbch\af1\ab\afs32 \u20013?\u25991?}\par
{\qr rightword}\par
{\qc\b centreword}\par
})";

class LibreOffice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fViews = new nv::testing::TLibreOfficeViews(
        ViewInLibreOffice({{"page", Page()}, {"foreign", kForeign}}));
  }
  static void TearDownTestSuite() { delete fViews; }

  void SetUp() override {
    ASSERT_EQ(fViews->error, "");
    fOurs = *ReadRtf(Page());
  }

  static const TLibreOfficeView& View(const std::string& name) { return fViews->pages.at(name); }

  // The format LibreOffice gives the text of each of our runs, found in order.
  template <class Check>
  void ForEachRun(Check check) {
    size_t from = 0;
    for (const TParagraph& para : fOurs.paragraphs) {
      for (const TRun& run : para.runs) {
        if (run.text.size() < 3 || run.object) continue;
        const TCharFormat* theirs = FormatOfText(View("page").page, run.text, from);
        ASSERT_TRUE(theirs) << "LibreOffice lost \"" << run.text << '"';
        check(run, *theirs);
      }
    }
  }

  static nv::testing::TLibreOfficeViews* fViews;
  TRichText fOurs;
};

nv::testing::TLibreOfficeViews* LibreOffice::fViews = nullptr;

TEST_F(LibreOffice, TextHoldsEveryWordInOrder) {
  const std::vector<std::string> theirs = Words(View("page").text);
  TRichText shown = fOurs;
  for (TParagraph& para : shown.paragraphs) {
    std::erase_if(para.runs, [](const TRun& run) { return run.format.hidden; });
  }
  size_t next = 0;
  for (const std::string& word : Words(PlainText(shown))) {
    while (next < theirs.size() && theirs[next] != word) ++next;
    ASSERT_LT(next, theirs.size()) << "LibreOffice's text lacks \"" << word << '"';
    ++next;
  }
}

TEST_F(LibreOffice, EveryRunKeepsItsAttributes) {
  ForEachRun([](const TRun& ours, const TCharFormat& theirs) {
    const TCharFormat& f = ours.format;
    SCOPED_TRACE(ours.text);
    EXPECT_EQ(theirs.fontName, f.fontName);
    EXPECT_EQ(theirs.sizeHalfPoints, f.sizeHalfPoints);
    EXPECT_EQ(theirs.bold, f.bold);
    EXPECT_EQ(theirs.italic, f.italic);
    EXPECT_EQ(theirs.underline, f.underline);
    EXPECT_EQ(theirs.strikeOut, f.strikeOut);
    EXPECT_EQ(theirs.colour.value_or(TColour{}), f.colour.value_or(TColour{}));
    EXPECT_EQ(theirs.background.has_value(), f.background.has_value());
    if (theirs.background && f.background) {
      EXPECT_EQ(*theirs.background, *f.background);
    }
    EXPECT_EQ(theirs.vertical, f.vertical);
    EXPECT_EQ(theirs.smallCaps, f.smallCaps);
    EXPECT_EQ(theirs.allCaps, f.allCaps);
    EXPECT_EQ(theirs.hidden, f.hidden);
  });
}

TEST_F(LibreOffice, ParagraphsKeepAlignmentAndLists) {
  const auto paragraphOf = [](const TRichText& page, std::string_view word) -> const TParagraph* {
    for (const TParagraph& para : page.paragraphs) {
      for (const TRun& run : para.runs) {
        if (run.text.find(word) != std::string::npos) return &para;
      }
    }
    return nullptr;
  };
  for (const char* word : {"centredword", "bulletword", "numberword", "plain"}) {
    const TParagraph* ours = paragraphOf(fOurs, word);
    const TParagraph* theirs = paragraphOf(View("page").page, word);
    ASSERT_TRUE(ours && theirs) << word;
    EXPECT_EQ(theirs->format.alignment, ours->format.alignment) << word;
    EXPECT_EQ(theirs->format.bullet, ours->format.bullet) << word;
    EXPECT_EQ(theirs->format.numbering, ours->format.numbering) << word;
  }
}

TEST_F(LibreOffice, LinksKeepTheirAddresses) {
  const auto links = [](const TRichText& page) {
    std::set<std::string> addresses;
    for (const TParagraph& para : page.paragraphs) {
      for (const TRun& run : para.runs) {
        if (const std::string a = LinkAddress(run.format.field); !a.empty()) addresses.insert(a);
      }
    }
    return addresses;
  };
  EXPECT_EQ(links(View("page").page), links(fOurs));
  EXPECT_EQ(links(fOurs).size(), 2u);
}

TEST_F(LibreOffice, PicturesKeepTheirSize) {
  const auto pictures = [](const TRichText& page) {
    std::vector<std::pair<int, int>> sizes;
    for (const TParagraph& para : page.paragraphs) {
      for (const TRun& run : para.runs) {
        if (run.object && run.object->picture &&
            run.object->picture->format != TPictureFormat::Other)
          sizes.emplace_back(run.object->picture->ShownWidth(), run.object->picture->ShownHeight());
      }
    }
    return sizes;
  };
  const auto ours = pictures(fOurs);
  const auto theirs = pictures(View("page").page);
  ASSERT_EQ(ours.size(), 1u);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_NEAR(theirs[0].first, ours[0].first, 15);  // a pixel
  EXPECT_NEAR(theirs[0].second, ours[0].second, 15);
}

TEST_F(LibreOffice, TablesKeepRowsAndCells) {
  const auto tables = [](const TRichText& page) {
    std::vector<std::vector<std::string>> rows;  // the text of each cell, row by row
    for (size_t i = 0; i < page.paragraphs.size();) {
      if (!page.paragraphs[i].format.inTable) {
        ++i;
        continue;
      }
      const TTableLayout table = TableAt(page, i);
      for (const TRowLayout& row : table.rows) {
        std::vector<std::string> cells;
        for (const TCellRange& cell : row.cells) {
          TRichText text;
          text.paragraphs.assign(page.paragraphs.begin() + cell.first,
                                 page.paragraphs.begin() + cell.end);
          for (TParagraph& p : text.paragraphs) p.format.inTable = false;
          cells.push_back(PlainText(text, {.lineEnd = " "}));
        }
        rows.push_back(std::move(cells));
      }
      i = table.end;
    }
    return rows;
  };
  const auto ours = tables(fOurs);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(tables(View("page").page), ours);
}

// Footnotes and comments, kept as their groups, are LibreOffice's footnotes and comments.
TEST_F(LibreOffice, NotesKeepTheirText) {
  const auto notes = [](const TRichText& page) {
    std::vector<std::string> texts;
    for (const TParagraph& para : page.paragraphs) {
      for (const TRun& run : para.runs) {
        if (run.object && IsNote(*run.object)) texts.push_back(KeptText(*run.object));
      }
    }
    return texts;
  };
  const std::vector<std::string> ours = notes(fOurs);
  ASSERT_EQ(ours.size(), 2u);
  const std::vector<std::string> theirs = notes(View("page").page);
  ASSERT_EQ(theirs.size(), ours.size()) << View("page").rtf;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(Words(theirs[i]), Words(ours[i])) << i;
  }
}

TEST_F(LibreOffice, ForeignPageReadsAsLibreOfficeReadsIt) {
  const auto ours = ReadRtf(kForeign);
  ASSERT_TRUE(ours);
  const TLibreOfficeView& theirs = View("foreign");
  EXPECT_EQ(Words(PlainText(*ours)), Words(theirs.text));
  ASSERT_EQ(ours->paragraphs.size(), theirs.page.paragraphs.size());
  for (size_t i = 0; i < ours->paragraphs.size(); ++i) {
    EXPECT_EQ(ours->paragraphs[i].format.alignment, theirs.page.paragraphs[i].format.alignment)
        << i;
  }
  EXPECT_EQ(ours->paragraphs.at(1).format.alignment, TAlignment::Right);
  for (const char* text : {"\u4E2D\u6587", "centreword"}) {
    size_t fromOurs = 0;
    size_t fromTheirs = 0;
    const TCharFormat* a = FormatOfText(*ours, text, fromOurs);
    const TCharFormat* b = FormatOfText(theirs.page, text, fromTheirs);
    ASSERT_TRUE(a && b) << text;
    EXPECT_TRUE(a->bold) << text;
    EXPECT_EQ(a->bold, b->bold) << text;
    EXPECT_EQ(a->sizeHalfPoints, b->sizeHalfPoints) << text;
    EXPECT_EQ(a->fontName, b->fontName) << text;
  }
}

}  // namespace
}  // namespace nv::rtf

int main(int argc, char** argv) { return nv::testing::RunLibreOfficeTests(argc, argv); }
