// The exports of a page: each construct as HTML and as Markdown.
#include <gtest/gtest.h>

#include <string>

#include "editor/export/Base64.h"
#include "editor/export/PageHtml.h"
#include "editor/export/PageMarkdown.h"
#include "editor/rtf/RtfReader.h"

namespace nv::exporting {
namespace {

// Pairs one RTF page with the exact output of both exporters, so that a change in either format
// fails under the same case name.
struct Case {
  const char* name;
  std::string rtf;
  std::string html;      // the page's <div>, without its line ends
  std::string markdown;  // the page's blocks
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name of a failing case
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Numbers notes from 1 on each call, so that a case does not depend on those run before it.
std::string Html(const rtf::TRichText& page) {
  std::string out;
  int note = 1;
  AppendPageHtml(out, page, note);
  // The writer puts line feeds between blocks, which do not matter to HTML; without them an
  // expectation is one unbroken literal.
  std::erase(out, '\n');
  return out;
}

// Keeps the line ends, since in Markdown they separate the blocks. The sink names the pictures
// p/1.png, p/2.png and so on, in the order it is asked.
std::string Markdown(const rtf::TRichText& page) {
  std::string out;
  int note = 1;
  int pictures = 0;
  AppendPageMarkdown(
      out, page, [&](const rtf::TPicture&) { return "p/" + std::to_string(++pictures) + ".png"; },
      note);
  return out;
}

class PageExport : public ::testing::TestWithParam<Case> {};

TEST_P(PageExport, AsHtmlAndMarkdown) {
  const auto page = rtf::ReadRtf(GetParam().rtf);
  ASSERT_TRUE(page);
  EXPECT_EQ(Html(*page), GetParam().html);
  EXPECT_EQ(Markdown(*page), GetParam().markdown);
}

// Sizes are twips at 15 to a pixel: cell edges 1500 and 4500 give 100px and (4500 - 1500) / 15 =
// 200px, and a goal of 300 by 150 gives 20 by 10. The script link uses the raw-string delimiter
// rtf because its text holds a parenthesis followed by a quote, which would end a plain raw
// string.
const Case kCases[] = {
    {"Emphasis", R"({\rtf1\ansi a \b bold\b0  {\i it} {\strike gone}\par})",
     R"(<div class="page"><p>a <b>bold</b> <i>it</i> <s>gone</s></p></div>)",
     "\na **bold** *it* ~~gone~~\n"},
    {"SuperSubAndHighlight",
     R"({\rtf1\ansi{\colortbl;\red255\green255\blue0;}x{\super 2} H{\sub 2}O {\highlight1 hl}\par})",
     R"(<div class="page"><p>x<sup>2</sup> H<sub>2</sub>O <span style="background-color:#ffff00">hl</span></p></div>)",
     "\nx<sup>2</sup> H<sub>2</sub>O <mark>hl</mark>\n"},
    {"Link",
     R"({\rtf1\ansi see {\field{\*\fldinst HYPERLINK "https://example.com/a b?c=<d>"}{\fldrslt the site}}.\par})",
     R"(<div class="page"><p>see <a href="https://example.com/a b?c=&lt;d&gt;">the site</a>.</p></div>)",
     "\nsee [the site](<https://example.com/a b?c=%3Cd%3E>).\n"},
    {"ScriptLinkIsText",
     R"rtf({\rtf1\ansi {\field{\*\fldinst HYPERLINK "javascript:alert(1)"}{\fldrslt x}}\par})rtf",
     R"(<div class="page"><p>x</p></div>)", "\nx\n"},
    {"NestedLists",
     R"({\rtf1\ansi{\listtext o\tab}\pard\ilvl0\li720 a\par{\listtext 1.\tab}\pard\ilvl1\li1440 b\par{\listtext 2.\tab}c\par{\listtext o\tab}\pard\ilvl0\li720 d\par\pard e\par})",
     R"(<div class="page"><ul><li>a<ol type="1"><li>b</li><li>c</li></ol></li><li>d</li></ul><p>e</p></div>)",
     "\n- a\n    1. b\n    1. c\n- d\n\ne\n"},
    {"Table",
     R"({\rtf1\ansi\trowd\cellx1500\cellx4500\pard\intbl a|b\cell c\par d\cell\row\trowd\cellx1500\pard\intbl e\cell\row\pard after\par})",
     R"(<div class="page"><table><tr><td style="width:100px"><p>a|b</p></td><td style="width:200px"><p>c</p><p>d</p></td></tr><tr><td style="width:100px"><p>e</p></td></tr></table><p>after</p></div>)",
     "\n| a\\|b | c<br>d |\n| --- | --- |\n| e |  |\n\nafter\n"},
    {"PictureAndNote",
     R"({\rtf1\ansi a{\pict\pngblip\picw2\pich1\picwgoal300\pichgoal150 89504e47}b{\super\chftn}{\*\footnote\pard{\super\chftn} the {\b note}}\par})",
     R"(<div class="page"><p>a<img src="data:image/png;base64,iVBORw==" width="20" height="10" alt="">b<sup class="note"><a id="note-ref-1" href="#note-1">1</a></sup></p><ol class="notes"><li id="note-1" value="1">the note <a href="#note-ref-1">)"
     "\u21A9"
     R"(</a></li></ol></div>)",
     "\na![](<p/1.png>)b[^1]\n\n[^1]: the note\n"},
    {"HiddenTextAndOtherObjects",
     R"({\rtf1\ansi a{\v secret}b{\pict\wmetafile8\picw2540\pich2540 01}{\*\bkmkstart x}\par})",
     R"(<div class="page"><p>a<span hidden>secret</span>b<span class="picture" style="display:inline-block;border:1px dashed gray;width:96px;height:96px"></span></p></div>)",
     "\nab\\[picture\\]\n"},
};

// The names become parts of test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Constructs, PageExport, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The footnote and the comment each take a number, so the first page uses 1 and 2, the second 3
// and 4, and the counter ends at 5.
TEST(PageExport, NotesNumberOnAcrossPages) {
  const auto page = rtf::ReadRtf(R"({\rtf1\ansi x{\*\footnote a}{\*\annotation b}\par})");
  ASSERT_TRUE(page);
  std::string out;
  int note = 1;
  AppendPageHtml(out, *page, note);
  AppendPageHtml(out, *page, note);
  EXPECT_EQ(note, 5);
  EXPECT_NE(out.find("id=\"note-4\""), std::string::npos);
}

TEST(Base64, KnownAnswers) {
  // Inputs of one, two and three bytes cover two, one and no padding signs. The last input needs
  // its explicit length, since its zero byte would end the literal early. The first pair spells
  // out its type because the element type of the list is deduced from it.
  for (const auto& [in, expected] : {std::pair<std::string, std::string>{"", ""},
                                     {"f", "Zg=="},
                                     {"fo", "Zm8="},
                                     {"foo", "Zm9v"},
                                     {"foobar", "Zm9vYmFy"},
                                     {std::string("\xff\x00\x80", 3), "/wCA"}}) {
    std::string out;
    AppendBase64(out, in);
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace nv::exporting
