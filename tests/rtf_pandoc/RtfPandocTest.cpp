// Our RTF read by a reader we did not write: pandoc converts it to HTML, and the text and the
// bold, italic and underlined runs must be those of the model we wrote; and the RTF that pandoc
// writes, read by our reader, must give the text and runs of pandoc's input. Pandoc drops
// colours, alignment, indents and bullets, so those are not compared here. Exits with 77
// (skipped) when pandoc is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {
namespace {

constexpr int kSkip = 77;

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs pandoc to convert `input` (given on its standard input) from one format to another,
// and returns what it writes, or none when it fails.
std::optional<std::string> Pandoc(const std::string& pandoc, const std::string& input,
                                  const char* from, const char* to) {
  int in[2];
  int out[2];
  if (pipe(in) != 0) return std::nullopt;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    const char* argv[] = {pandoc.c_str(), "-f", from, "-t", to, "-s", "--wrap=none", nullptr};
    execv(pandoc.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Pandoc reads all its input before it writes.
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(in[1]);
  std::string html;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    html.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written != input.size())
    return std::nullopt;
  return html;
}

// One character of text with the three styles that pandoc keeps.
struct StyledChar {
  std::string utf8;  // one character; "|" for a line break
  unsigned styles;   // 1 bold, 2 italic, 4 underline
};
using Paragraph = std::vector<StyledChar>;

bool IsSpace(const StyledChar& c) {
  return c.utf8 == " " || c.utf8 == "\t" || c.utf8 == "\n" || c.utf8 == "\r";
}

// Spaces collapse and carry no style (pandoc moves them across tag boundaries); a style change
// shows as "<biu>" before the next non-space character; paragraphs without text are left out.
std::string Canonical(const std::vector<Paragraph>& paragraphs) {
  std::string out;
  for (const Paragraph& para : paragraphs) {
    std::string line;
    unsigned current = 0;
    bool pendingSpace = false;
    for (const StyledChar& c : para) {
      if (IsSpace(c)) {
        pendingSpace = true;
        continue;
      }
      if (c.utf8 == "|") {  // spaces next to a line break do not count
        pendingSpace = false;
        line += '|';
        continue;
      }
      if (pendingSpace && !line.empty() && line.back() != '|') line += ' ';
      pendingSpace = false;
      if (c.styles != current) {
        line += '<';
        if (c.styles & 1) line += 'b';
        if (c.styles & 2) line += 'i';
        if (c.styles & 4) line += 'u';
        line += '>';
        current = c.styles;
      }
      line += c.utf8;
    }
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

std::vector<Paragraph> FromModel(const TRichText& doc) {
  std::vector<Paragraph> paragraphs;
  for (const TParagraph& para : doc.paragraphs) {
    Paragraph p;
    for (const TRun& run : para.runs) {
      const unsigned styles = (run.format.bold ? 1u : 0u) | (run.format.italic ? 2u : 0u) |
                              (run.format.underline ? 4u : 0u);
      for (size_t pos = 0; pos < run.text.size();) {
        const char32_t cp = text::DecodeUtf8(run.text, pos);
        std::string utf8;
        if (cp == 0x2028) {
          utf8 = "|";
        } else {
          text::AppendUtf8(utf8, cp);
        }
        p.push_back({utf8, styles});
      }
    }
    paragraphs.push_back(std::move(p));
  }
  return paragraphs;
}

std::string DecodeEntity(std::string_view entity) {
  if (entity == "amp") return "&";
  if (entity == "lt") return "<";
  if (entity == "gt") return ">";
  if (entity == "quot") return "\"";
  if (entity == "apos") return "'";
  if (entity == "nbsp") return "\u00A0";
  if (entity.starts_with('#')) {
    const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
    const std::string digits(entity.substr(hex ? 2 : 1));
    std::string utf8;
    text::AppendUtf8(utf8,
                     static_cast<char32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
    return utf8;
  }
  return "&" + std::string(entity) + ";";
}

// The paragraphs of pandoc's HTML, with the styles of its strong, em and underline elements.
std::vector<Paragraph> FromHtml(const std::string& html) {
  std::vector<Paragraph> paragraphs;
  Paragraph current;
  int bold = 0;
  int italic = 0;
  int underline = 0;
  std::vector<bool> spanUnderline;  // which open <span>s are pandoc's underline spans
  const auto styles = [&] {
    return (bold > 0 ? 1u : 0u) | (italic > 0 ? 2u : 0u) | (underline > 0 ? 4u : 0u);
  };
  const auto endParagraph = [&] {  // the white space between elements is no paragraph
    for (const StyledChar& c : current) {
      if (!IsSpace(c)) {
        paragraphs.push_back(std::move(current));
        break;
      }
    }
    current.clear();
  };
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      std::string tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = tag.starts_with('/');
      if (closing) tag.erase(0, 1);
      const std::string name = tag.substr(0, tag.find_first_of(" /"));
      const int delta = closing ? -1 : 1;
      if (name == "strong" || name == "b") {
        bold += delta;
      } else if (name == "em" || name == "i") {
        italic += delta;
      } else if (name == "u" || name == "ins") {
        underline += delta;
      } else if (name == "span") {
        if (!closing) {
          spanUnderline.push_back(tag.find("underline") != std::string::npos);
          if (spanUnderline.back()) ++underline;
        } else if (!spanUnderline.empty()) {
          if (spanUnderline.back()) --underline;
          spanUnderline.pop_back();
        }
      } else if (name == "head" || name == "style" || name == "title") {
        // A standalone document's head holds no page text.
        if (!closing) {
          const size_t close = html.find("</" + name, i);
          i = close == std::string::npos ? html.size() : close;
        }
      } else if (name == "br") {
        current.push_back({"|", styles()});
      } else if (name == "p" || name == "div" || name == "li" || name == "blockquote" ||
                 (name.size() == 2 && name[0] == 'h')) {
        endParagraph();
      }
      continue;
    }
    std::string utf8;
    if (html[i] == '&') {
      const size_t end = html.find(';', i);
      if (end != std::string::npos && end - i < 12) {
        utf8 = DecodeEntity(std::string_view(html).substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        utf8 = "&";
        ++i;
      }
    } else {
      size_t pos = i;
      text::AppendUtf8(utf8, text::DecodeUtf8(html, pos));
      i = pos;
    }
    current.push_back({utf8, styles()});
  }
  endParagraph();
  return paragraphs;
}

// Leaves out the \pntext marker ("·" and its tab) that pandoc shows as text at the start of
// a bulleted paragraph.
void DropBulletMarker(Paragraph& para) {
  size_t skip = 0;
  while (skip < para.size() && IsSpace(para[skip])) ++skip;
  if (skip < para.size() && para[skip].utf8 == "\u00B7")
    para.erase(para.begin(), para.begin() + skip + 1);
}

struct Case {
  const char* name;
  TRichText model;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TRun R(std::string text, std::string_view styles = "", TCharFormat format = {}) {
  format.bold = styles.find('b') != std::string_view::npos;
  format.italic = styles.find('i') != std::string_view::npos;
  format.underline = styles.find('u') != std::string_view::npos;
  format.strikeOut = styles.find('s') != std::string_view::npos;
  return TRun{std::move(text), std::move(format)};
}

TParagraph P(std::vector<TRun> runs, TParagraphFormat format = {}) {
  return {format, std::move(runs)};
}

TCharFormat Font(std::string name, int charset, int size) {
  TCharFormat f;
  f.fontName = std::move(name);
  f.charset = charset;
  f.sizeHalfPoints = size;
  return f;
}

std::vector<Case> Cases() {
  const TCharFormat red = [] {
    TCharFormat f;
    f.colour = TColour{255, 0, 0};
    return f;
  }();
  const TParagraphFormat bullet{.leftIndent = 200, .firstLineIndent = -200, .bullet = true};
  std::vector<Case> cases = {
      {"BoldItalicUnderline",
       {{P({R("Hello "), R("bold", "b"), R(" "), R("italic", "i"), R(" and "), R("under", "u"),
            R(" end")})}}},
      {"OverlappingStyles",
       {{P({R("un"), R("bold", "b"), R("ed "), R("all", "biu"), R(" bi", "bi"), R("u", "u"),
            R(" strike", "s"), R(" iu", "iu")})}}},
      {"DigitsAndSignsAfterStyleChanges",
       {{P({R("1", "b"), R("-2", ""), R("3", "i"), R(" 4", "u"), R("-5", "bu"), R("x")})}}},
      {"RtfSpecialsAndHtmlSpecials", {{P({R("a\\b {c} "), R("&<>\"'", "b"), R(" ;:?")})}}},
      {"Windows1252Characters",
       {{P({R("caf\u00E9 \u20AC \u201Cquoted\u201D \u2014 na\u00EFve \u00FC\u00DF\u00FF "),
            R("\u00C5ngstr\u00F6m", "i")})}}},
      {"UnicodeCharacters",
       {{P({R("\u041F\u0440\u0438\u0432\u0435\u0442 "), R("\u03B1\u03B2\u03B3", "b"),
            R(" \u65E5\u672C\u8A9E "), R("\uD55C\uAD6D\uC5B4", "u"),
            R(" \u0645\u0631\u062D\u0628\u0627 x")})}}},
      {"ParagraphsLineBreaksAndTabs",
       {{P({R("first "), R("line", "b")}), P({}),
         P({R("second\u2028after break"), R("\tand tab", "i")}), P({R("third", "u")})}}},
      {"FormattingPandocDrops",
       {{P({R("red", "", red), R(" bold red", "b", red)}, {.alignment = TAlignment::Centre}),
         P({R("item one", "i")}, bullet), P({R("item "), R("two", "b")}, bullet),
         P({R("indented", "u")}, {.alignment = TAlignment::Right, .leftIndent = 720}),
         P({R("sizes", "", Font("Arial", 0, 40)),
            R(" and faces", "b", Font("Courier New", 0, 16))})}}},
      {"NonWesternFonts",
       {{P({R("\u041F\u0440\u0438\u0432\u0435\u0442 caf\u00E9", "b", Font("Arial", 204, 20)),
            R(" \u65E5\u672C", "", Font("\uFF2D\uFF33 \u660E\u671D", 128, 20))})}}},
  };
  TRichText many;
  TParagraph para;
  for (int i = 0; i < 200; ++i) {
    std::string word = "w";
    word += std::to_string(i);
    if (i % 7 == 0) word += "\u00E9";
    word += ' ';
    para.runs.push_back(R(std::move(word), i % 3 == 0 ? "b" : i % 3 == 1 ? "iu" : ""));
  }
  many.paragraphs.push_back(std::move(para));
  cases.push_back({"ManyRuns", std::move(many)});
  return cases;
}

std::string gPandoc;

class PandocReadsOurRtf : public ::testing::TestWithParam<Case> {};

TEST_P(PandocReadsOurRtf, SameTextAndStyles) {
  const TRichText& model = GetParam().model;
  const std::string rtf = WriteRtf(model);
  const auto html = Pandoc(gPandoc, rtf, "rtf", "html");
  ASSERT_TRUE(html) << "pandoc failed on:\n" << rtf;
  std::vector<Paragraph> expected = FromModel(model);
  std::vector<Paragraph> actual = FromHtml(*html);
  // Pair the bulleted paragraphs of the model with pandoc's non-empty paragraphs.
  std::vector<bool> bullets;
  for (size_t i = 0; i < model.paragraphs.size(); ++i) {
    if (!Canonical({expected[i]}).empty()) bullets.push_back(model.paragraphs[i].format.bullet);
  }
  for (size_t i = 0; i < actual.size() && i < bullets.size(); ++i) {
    if (bullets[i]) DropBulletMarker(actual[i]);
  }
  EXPECT_EQ(Canonical(actual), Canonical(expected)) << rtf << "\n" << *html;
}

// The other way round: the RTF that pandoc writes, read by our reader.
TEST(OurReaderReadsPandocRtf, SameTextAndStyles) {
  const char* pages[] = {
      "<p>Hello <strong>bold</strong> <em>it <u>both</u></em> end</p>",
      "<p>caf&#xE9; &#x41F;&#x440;&#x438; &#x65E5;&#x672C; &#x1F600; &amp; {x} \\y</p>",
      "<p>two<br/>lines</p><p><strong><em>all</em></strong> end</p><p>third <u>under</u></p>",
  };
  for (const char* page : pages) {
    const auto rtf = Pandoc(gPandoc, page, "html", "rtf");
    ASSERT_TRUE(rtf) << page;
    const auto doc = ReadRtf(*rtf);
    ASSERT_TRUE(doc) << *rtf;
    EXPECT_EQ(Canonical(FromModel(*doc)), Canonical(FromHtml(page))) << *rtf;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PandocReadsOurRtf, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison itself must see a wrong style or text.
TEST(PandocComparison, SeesDifferences) {
  const auto html = [](const std::string& s) { return Canonical(FromHtml(s)); };
  const auto model = [](const TRichText& d) { return Canonical(FromModel(d)); };
  EXPECT_EQ(html("<p>a <strong>b</strong> </p>\n<p>c<br />d</p>"),
            model({{P({R("a "), R("b", "b")}), P({R("c\u2028d")})}}));
  EXPECT_NE(html("<p>a <em>b</em></p>"), model({{P({R("a "), R("b", "b")})}}));
  EXPECT_NE(html("<p>a b</p>"), model({{P({R("a c")})}}));
  EXPECT_NE(html("<p>ab</p>"), model({{P({R("a b")})}}));
  EXPECT_EQ(html("<p>x &amp; &#955; <span class=\"underline\">u</span></p>"),
            model({{P({R("x & \u03BB "), R("u", "u")})}}));
}

}  // namespace
}  // namespace nv::rtf

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  signal(SIGPIPE, SIG_IGN);  // a pandoc that exits early fails its case instead
  nv::rtf::gPandoc = nv::rtf::FindOnPath("pandoc");
  if (nv::rtf::gPandoc.empty()) {
    std::printf("pandoc is not installed: skipped\n");
    return nv::rtf::kSkip;
  }
  return RUN_ALL_TESTS();
}
