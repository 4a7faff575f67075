/*
 * Turns a rich-text page into HTML by walking its paragraphs in order and appending to the
 * caller's string. Paragraphs chooses between a table, a list item and a plain block; list items
 * and blocks write their content through Runs, which puts links around the formatted runs and
 * objects. A table sends the paragraphs of its cells back through Paragraphs. Notes met on the way
 * are numbered from the caller's counter and kept until the paragraphs are done, when Page writes
 * them as a list.
 */
#include "editor/export/PageHtml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "editor/export/Base64.h"
#include "editor/rtf/Field.h"
#include "editor/rtf/KeptText.h"
#include "editor/rtf/TableLayout.h"
#include "platform/text/AnsiText.h"

namespace nv::exporting {

namespace {

using rtf::TParagraph;
using rtf::TRichText;
using rtf::TRun;

// An inch is 1440 twips and 96 CSS pixels, and 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15;

std::string Hex(const rtf::TColour& c) {
  // Holds the seven characters of a colour such as #ffff00 and the terminating zero.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.red, c.green, c.blue);
  return hex;
}

// Null for left, the default of HTML, so that Alignment writes no style attribute for it.
const char* AlignmentName(rtf::TAlignment alignment) {
  switch (alignment) {
    case rtf::TAlignment::Right:
      return "right";
    case rtf::TAlignment::Centre:
      return "center";
    case rtf::TAlignment::Justify:
      return "justify";
    case rtf::TAlignment::Left:
      break;
  }
  return nullptr;
}

// ListItem asks for a type when the item has no bullet, and IsListItem has then ruled out None;
// what reaches the default is therefore a numbering without letters or Roman numerals of its own
// here.
const char* ListType(rtf::TNumbering numbering) {
  switch (numbering) {
    case rtf::TNumbering::LowerLetter:
      return "a";
    case rtf::TNumbering::UpperLetter:
      return "A";
    case rtf::TNumbering::LowerRoman:
      return "i";
    case rtf::TNumbering::UpperRoman:
      return "I";
    default:
      return "1";
  }
}

bool IsListItem(const rtf::TParagraphFormat& f) {
  return f.bullet || f.numbering != rtf::TNumbering::None;
}

// Writes the paragraphs of a page, or of a table cell, with the lists they form.
class THtmlWriter {
 public:
  THtmlWriter(std::string& out, int& nextNote) : fOut(out), fNextNote(nextNote) {}

  void Page(const TRichText& page) {
    fOut += "<div class=\"page\">";
    Paragraphs(page, 0, page.paragraphs.size(), true);
    if (!fNotes.empty()) {
      fOut += "<ol class=\"notes\">";
      for (const auto& [number, text] : fNotes) {
        // The value attribute carries the real number, because a page's list would otherwise count
        // from 1 even when its first note is, say, 3. The id and the link back pair with the
        // anchors that Object writes.
        const std::string n = std::to_string(number);
        fOut += "<li id=\"note-";
        fOut += n + "\" value=\"";
        fOut += n + "\">";
        AppendHtmlEscaped(fOut, text);
        fOut += " <a href=\"#note-ref-" + n + "\">\u21A9</a></li>";
      }
      fOut += "</ol>";
    }
    fOut += "</div>\n";
  }

 private:
  // A list whose last item is still open. In the vector the levels rise strictly from the
  // outermost list to the innermost, since ListItem closes the deeper lists before it adds one.
  struct TOpenList {
    int level;
    std::string tag;  // "ul", or "ol" with its type
  };

  // The paragraphs [first, end); `tables`: those in tables form them (else they are a cell's).
  void Paragraphs(const TRichText& page, size_t first, size_t end, bool tables) {
    std::vector<TOpenList> lists;
    for (size_t i = first; i < end;) {
      const TParagraph& para = page.paragraphs[i];
      if (para.format.inTable && tables) {
        // Level -1 lies below level 0, so this also closes the outermost list; the table would
        // otherwise land inside its last item.
        CloseLists(lists, -1);
        i = Table(page, i);
        continue;
      }
      if (IsListItem(para.format)) {
        ListItem(lists, para);
      } else {
        CloseLists(lists, -1);
        Block("p", para);
      }
      ++i;
    }
    CloseLists(lists, -1);
  }

  // Leaves its item open, so that a deeper list can nest inside it. With a and d bulleted at level
  // 0 and b and c numbered at level 1, b opens an ol within the item of a, c ends just the item of
  // b, and d closes the ol before it ends the item of a.
  void ListItem(std::vector<TOpenList>& lists, const TParagraph& para) {
    const int level = para.format.listLevel;
    const std::string tag = para.format.bullet
                                ? std::string("ul")
                                : std::string("ol type=\"") + ListType(para.format.numbering) + '"';
    CloseLists(lists, level);
    // A change of kind at the same level, such as from bullets to numbers, needs a new list, so
    // the open one is closed as well.
    if (!lists.empty() && lists.back().level == level && lists.back().tag != tag)
      CloseLists(lists, level - 1);
    if (!lists.empty() && lists.back().level == level) {
      fOut += "</li>\n";
    } else {
      fOut += '<' + tag + '>';
      lists.push_back({level, tag});
    }
    fOut += "<li";
    Alignment(para);
    fOut += '>';
    Runs(para);
  }

  // Closes the lists deeper than `level`, each with its open item.
  void CloseLists(std::vector<TOpenList>& lists, int level) {
    while (!lists.empty() && lists.back().level > level) {
      fOut += "</li>\n</";
      // The tag may carry its type attribute, which an end tag must not have: of ol type="1" this
      // leaves ol.
      fOut += lists.back().tag.substr(0, 2);
      fOut += '>';
      lists.pop_back();
    }
  }

  void Block(const char* tag, const TParagraph& para) {
    fOut += '<';
    fOut += tag;
    Alignment(para);
    fOut += '>';
    Runs(para);
    fOut += "</";
    fOut += tag;
    fOut += ">\n";
  }

  void Alignment(const TParagraph& para) {
    if (const char* align = AlignmentName(para.format.alignment)) {
      fOut += " style=\"text-align:";
      fOut += align;
      fOut += '"';
    }
  }

  // Returns the index after the table's last paragraph, where Paragraphs goes on.
  size_t Table(const TRichText& page, size_t first) {
    const rtf::TTableLayout table = rtf::TableAt(page, first);
    fOut += "<table>";
    for (const rtf::TRowLayout& row : table.rows) {
      fOut += "<tr>";
      int left = 0;
      for (size_t c = 0; c < row.cells.size(); ++c) {
        fOut += "<td";
        if (row.cellEdges && c < row.cellEdges->size()) {
          // Edges are positions from the left of the row, so a width is the distance from the edge
          // before: 1500 and 4500 give 100 and 200 pixels. An edge to the left of its predecessor
          // gives 0, and a cell without an edge gets no width.
          const int right = (*row.cellEdges)[c];
          fOut += " style=\"width:" +
                  std::to_string(static_cast<int>(std::max(right - left, 0) / kTwipsPerPixel)) +
                  "px\"";
          left = right;
        }
        fOut += '>';
        // The paragraphs of a cell are themselves marked as in a table; passing false makes them
        // blocks and list items, where true would start the same table again without end.
        Paragraphs(page, row.cells[c].first, row.cells[c].end, false);
        fOut += "</td>";
      }
      fOut += "</tr>";
    }
    fOut += "</table>\n";
    return table.end;
  }

  void Runs(const TParagraph& para) {
    if (para.runs.empty()) {
      // A paragraph without content would collapse in a browser; the break keeps its line visible.
      fOut += "<br>";
      return;
    }
    std::string link;  // the address of the open link
    for (const TRun& run : para.runs) {
      const std::string address = SafeLinkAddress(rtf::LinkAddress(run.format.field));
      // Neighbouring runs with the same address share one link, even where their formatting
      // differs. An address that SafeLinkAddress turned down is empty and so counts as no link:
      // the text stays and the anchor is left out.
      if (address != link) {
        if (!link.empty()) fOut += "</a>";
        if (!address.empty()) {
          fOut += "<a href=\"";
          AppendHtmlEscaped(fOut, address);
          fOut += "\">";
        }
        link = address;
      }
      if (run.object) {
        Object(*run.object);
      } else {
        Run(run);
      }
    }
    if (!link.empty()) fOut += "</a>";
  }

  // Records each tag it opens and closes them in reverse, so the elements nest properly and none
  // stays open past the run. Runs relies on this when it closes a link between two runs.
  void Run(const TRun& run) {
    const rtf::TCharFormat& f = run.format;
    std::string style;
    const auto add = [&](std::string_view property) {
      if (!style.empty()) style += ';';
      style += property;
    };
    if (f.colour) add("color:" + Hex(*f.colour));
    if (f.background) add("background-color:" + Hex(*f.background));
    if (f.smallCaps) add("font-variant:small-caps");
    if (f.allCaps) add("text-transform:uppercase");
    std::vector<std::string> tags;
    // Hidden text stays in the file but is not displayed, unlike in Markdown, where it is left
    // out.
    if (f.hidden) {
      fOut += "<span hidden>";
      tags.push_back("span");
    }
    if (!style.empty()) {
      fOut += "<span style=\"" + style + "\">";
      tags.push_back("span");
    }
    for (const auto& [on, tag] : {std::pair{f.bold, "b"},
                                  {f.italic, "i"},
                                  {f.underline, "u"},
                                  {f.strikeOut, "s"},
                                  {f.vertical == rtf::TVerticalPosition::Superscript, "sup"},
                                  {f.vertical == rtf::TVerticalPosition::Subscript, "sub"}}) {
      if (!on) continue;
      fOut += std::string("<") + tag + ">";
      tags.push_back(tag);
    }
    AppendHtmlEscaped(fOut, run.text);
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) fOut += "</" + *it + ">";
  }

  void Object(const rtf::TObject& object) {
    if (const auto& picture = object.picture) {
      const int width = static_cast<int>(picture->ShownWidth() / kTwipsPerPixel);
      const int height = static_cast<int>(picture->ShownHeight() / kTwipsPerPixel);
      // Data that is neither PNG nor JPEG is not embedded; an empty box of the picture's size
      // keeps its place in the layout.
      if (picture->format == rtf::TPictureFormat::Other) {
        fOut +=
            "<span class=\"picture\" style=\"display:inline-block;border:1px dashed gray;width:" +
            std::to_string(width) + "px;height:" + std::to_string(height) + "px\"></span>";
        return;
      }
      fOut += picture->format == rtf::TPictureFormat::Png ? "<img src=\"data:image/png;base64,"
                                                          : "<img src=\"data:image/jpeg;base64,";
      AppendBase64(fOut, picture->data);
      fOut += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
              "\" alt=\"\">";
      return;
    }
    if (!rtf::IsNote(object)) return;
    // The number is taken where the note is referred to, so the numbers follow the text. The
    // note's own text waits in fNotes for the end of the page.
    const int number = fNextNote++;
    const std::string n = std::to_string(number);
    fOut += "<sup class=\"note\"><a id=\"note-ref-" + n + "\" href=\"#note-" + n + "\">" + n +
            "</a></sup>";
    fNotes.emplace_back(number, rtf::KeptText(object));
  }

  std::string& fOut;
  int& fNextNote;
  std::vector<std::pair<int, std::string>> fNotes;  // of the page, for its end
};

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  // DecodeUtf8 moves pos past one character, so the bytes from start to pos are that character as
  // it stood in the input, and the default case can copy them without encoding again.
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    const char32_t cp = text::DecodeUtf8(utf8, pos);
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case 0x2028:
        out += "<br>";
        break;
      case '\t':
        out += '\t';
        break;
      default:
        // Controls have no place in HTML text.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
          out += "\uFFFD";
        } else {
          out.append(utf8, start, pos - start);
        }
    }
  }
}

void AppendPageHtml(std::string& out, const rtf::TRichText& page, int& nextNote) {
  THtmlWriter(out, nextNote).Page(page);
}

std::string SafeLinkAddress(std::string_view address) {
  std::string scheme;
  for (const char c : address) {
    if (c == ':') break;
    if (c == '/' || c == '?' || c == '#') return std::string(address);  // no scheme
    // Blanks and line ends are dropped and letters lowered before the comparison, because browsers
    // ignore tabs and line ends in an address and the case of a scheme. "Java" and "Script:" with
    // a tab between them thus compare as javascript. The cast is needed since tolower is undefined
    // for negative values.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (scheme == "javascript" || scheme == "vbscript" || scheme == "data") return {};
  return std::string(address);
}

}  // namespace nv::exporting
