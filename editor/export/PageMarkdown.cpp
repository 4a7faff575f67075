/*
 * Turns a rich-text page into Markdown in one pass over its paragraphs. Within a paragraph,
 * neighbouring runs that Markdown would show alike are joined into spans, which are written when
 * an object or the end of the paragraph comes. A flag for the start of a line is handed along by
 * reference, so that the escaping knows where a character could be taken for a block marker. Notes
 * are numbered where they occur and their texts written after the last paragraph.
 */
#include "editor/export/PageMarkdown.h"

#include <vector>

#include "editor/export/PageHtml.h"
#include "editor/rtf/Field.h"
#include "editor/rtf/KeptText.h"
#include "editor/rtf/TableLayout.h"

namespace nv::exporting {

namespace {

using rtf::TParagraph;
using rtf::TRichText;
using rtf::TRun;

constexpr std::string_view kBreak = rtf::kLineBreak;
// Four blanks reach past the marker of the item one level up, two columns for a bullet and three
// for "1. ", so the deeper item nests in it.
constexpr size_t kIndentPerLevel = 4;

// Characters that are escaped wherever they stand. Those that matter just at the start of a line,
// such as - and +, are left to AppendMarkdownEscaped.
bool IsMarkdownPunctuation(char c) {
  switch (c) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '<':
    case '>':
    case '#':
    case '~':
    case '|':
    case '!':
    case '&':
      return true;
    default:
      return false;
  }
}

// What a span of text is wrapped in, besides its emphasis.
struct TSpanKind {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  rtf::TVerticalPosition vertical = rtf::TVerticalPosition::Baseline;
  bool highlight = false;
  std::string link;
  // Paragraph joins neighbouring runs whose kinds compare equal, so a field added here also splits
  // spans. It fills the fields by position, so their order matters too.
  bool operator==(const TSpanKind&) const = default;
};

// Hidden text does not count, as Paragraph leaves it out; a list item made of nothing else would
// otherwise show as a bare marker.
bool HasContent(const TParagraph& para) {
  for (const TRun& run : para.runs) {
    if (run.object || (!run.text.empty() && !run.format.hidden)) return true;
  }
  return false;
}

class TMarkdownWriter {
 public:
  TMarkdownWriter(std::string& out, const TPictureSink& pictures, int& nextNote)
      : fOut(out), fPictures(pictures), fNextNote(nextNote) {}

  void Page(const TRichText& page) {
    bool inList = false;
    for (size_t i = 0; i < page.paragraphs.size();) {
      const TParagraph& para = page.paragraphs[i];
      if (para.format.inTable) {
        fOut += '\n';
        i = Table(page, i);
        inList = false;
        continue;
      }
      ++i;
      if (!HasContent(para)) continue;
      const bool item = para.format.bullet || para.format.numbering != rtf::TNumbering::None;
      // Items that follow one another get no blank line between them, which keeps the list tight.
      // A paragraph skipped above leaves inList as it was, so the items around it still form one
      // list.
      if (!item || !inList) fOut += '\n';
      inList = item;
      if (item) {
        fOut.append(static_cast<size_t>(para.format.listLevel) * kIndentPerLevel, ' ');
        // Markdown counts on from the first item by itself, so each numbered item can be written
        // as 1.
        fOut += para.format.bullet ? "- " : "1. ";
      }
      Paragraph(para, fOut);
      fOut += '\n';
    }
    if (!fNotes.empty()) fOut += '\n';
    for (const auto& [number, text] : fNotes) {
      fOut += "[^" + std::to_string(number) + "]: ";
      // The label already stands on the line, so a number or dash at the start of the note needs
      // no escape.
      bool lineStart = false;
      AppendMarkdownEscaped(fOut, text, lineStart);
      fOut += '\n';
    }
  }

 private:
  // A pipe table, its first row the header row; a cell's paragraphs are lines of it.
  size_t Table(const TRichText& page, size_t first) {
    const rtf::TTableLayout table = rtf::TableAt(page, first);
    const size_t columns = table.Columns();
    for (size_t r = 0; r < table.rows.size(); ++r) {
      const rtf::TRowLayout& row = table.rows[r];
      fOut += '|';
      // A row with fewer cells than the table has columns is filled up with empty ones, as in "| e
      // |  |".
      for (size_t c = 0; c < columns; ++c) {
        std::string cell;
        if (c < row.cells.size()) {
          for (size_t p = row.cells[c].first; p < row.cells[c].end; ++p) {
            // A row of a pipe table has to stay on one line, so its paragraphs are parted by
            // inline HTML.
            if (p > row.cells[c].first) cell += "<br>";
            Paragraph(page.paragraphs[p], cell);
          }
        }
        fOut += ' ' + cell + " |";
      }
      fOut += '\n';
      // Without this delimiter row after the first row the lines would not be read as a table.
      if (r == 0) {
        fOut += '|';
        for (size_t c = 0; c < columns; ++c) fOut += " --- |";
        fOut += '\n';
      }
    }
    return table.end;
  }

  void Paragraph(const TParagraph& para, std::string& out) {
    bool lineStart = true;
    std::vector<std::pair<TSpanKind, std::string>> spans;
    for (const TRun& run : para.runs) {
      if (run.object) {
        // Writes the text gathered so far, so that the object keeps its place between the runs.
        Flush(spans, out, lineStart);
        Object(*run.object, out);
        lineStart = false;
        continue;
      }
      if (run.format.hidden) continue;
      const rtf::TCharFormat& f = run.format;
      TSpanKind kind{f.bold,
                     f.italic,
                     f.strikeOut,
                     f.vertical,
                     f.background.has_value(),
                     SafeLinkAddress(rtf::LinkAddress(f.field))};
      // Runs can differ in things Markdown does not show, such as colour. Two bold runs a and b
      // written separately would give **a****b**, whose inner markers do not read as intended;
      // joined they give **ab**.
      if (!spans.empty() && spans.back().first == kind) {
        spans.back().second += run.text;
      } else {
        spans.push_back({std::move(kind), run.text});
      }
    }
    Flush(spans, out, lineStart);
  }

  void Flush(std::vector<std::pair<TSpanKind, std::string>>& spans, std::string& out,
             bool& lineStart) {
    for (const auto& [kind, text] : spans) Span(kind, text, out, lineStart);
    spans.clear();
  }

  // A span of one kind: its emphasis markers around the text without its outer blanks, which
  // Markdown wants outside them, then the inline HTML and the link around all.
  void Span(const TSpanKind& kind, std::string_view body, std::string& out, bool& lineStart) {
    std::string open;
    if (kind.vertical == rtf::TVerticalPosition::Superscript) open += "<sup>";
    if (kind.vertical == rtf::TVerticalPosition::Subscript) open += "<sub>";
    if (kind.highlight) open += "<mark>";
    const bool linked = !kind.link.empty();
    if (linked) out += '[';
    if (!open.empty()) {
      out += open;
      lineStart = false;
    }
    Emphasised(kind, body, out, lineStart);
    if (kind.highlight) out += "</mark>";
    if (kind.vertical == rtf::TVerticalPosition::Subscript) out += "</sub>";
    if (kind.vertical == rtf::TVerticalPosition::Superscript) out += "</sup>";
    if (linked) out += "](<" + LinkTarget(kind.link) + ">)";
  }

  // Bold text with a blank on each side comes out as " **bold** ". The markers are left out when
  // the body is all blanks or holds a line break.
  static void Emphasised(const TSpanKind& kind, std::string_view body, std::string& out,
                         bool& lineStart) {
    const std::string marks =
        std::string(kind.strike ? "~~" : "") + (kind.bold ? "**" : "") + (kind.italic ? "*" : "");
    const size_t first = body.find_first_not_of(" \t");
    if (marks.empty() || first == std::string_view::npos ||
        body.find(kBreak) != std::string_view::npos) {
      AppendMarkdownEscaped(out, body, lineStart);
      return;
    }
    const size_t last = body.find_last_not_of(" \t");
    AppendMarkdownEscaped(out, body.substr(0, first), lineStart);
    out += marks;
    lineStart = false;
    AppendMarkdownEscaped(out, body.substr(first, last + 1 - first), lineStart);
    // Reversing the characters closes the markers in the opposite order: ~~*** for struck, bold
    // and italic text ends as ***~~.
    out.append(marks.rbegin(), marks.rend());
    AppendMarkdownEscaped(out, body.substr(last + 1), lineStart);
  }

  // An address as a link destination in angle brackets, which may hold blanks but not <, >
  // or a line end.
  static std::string LinkTarget(std::string_view address) {
    std::string out;
    for (const char c : address) {
      if (c == '<') {
        out += "%3C";
      } else if (c == '>') {
        out += "%3E";
      } else if (c == '\n' || c == '\r') {
        out += "%0A";
      } else {
        out += c;
      }
    }
    return out;
  }

  void Object(const rtf::TObject& object, std::string& out) {
    if (const auto& picture = object.picture) {
      // Calling an empty std::function would throw, so the sink is tested first. Without a sink,
      // or when it returns no address, the placeholder stands for the picture.
      const bool shown = picture->format != rtf::TPictureFormat::Other && fPictures;
      const std::string address = shown ? fPictures(*picture) : std::string();
      out += address.empty() ? "\\[picture\\]" : "![](<" + LinkTarget(address) + ">)";
      return;
    }
    if (!rtf::IsNote(object)) return;
    const int number = fNextNote++;
    out += "[^" + std::to_string(number) + "]";
    fNotes.emplace_back(number, rtf::KeptText(object));
  }

  std::string& fOut;
  const TPictureSink& fPictures;
  int& fNextNote;
  std::vector<std::pair<int, std::string>> fNotes;
};

}  // namespace

// Works byte by byte, which is sound for UTF-8: the characters it looks for are ASCII, and the
// bytes of longer characters are all 0x80 or above.
void AppendMarkdownEscaped(std::string& out, std::string_view utf8, bool& lineStart) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (utf8.substr(i, kBreak.size()) == kBreak) {
      out += "\\\n";
      // The loop adds the last byte of the step itself.
      i += kBreak.size() - 1;
      lineStart = true;
      continue;
    }
    if (lineStart) {
      if (c == ' ') {
        // A plain blank here would be stripped, and four could begin a code block. The flag stays
        // set, so the blanks that follow are written as entities too.
        out += "&#32;";
        continue;
      }
      if (c == '\t') {
        out += "&#9;";
        continue;
      }
      if (c == '-' || c == '+' || c == '=') {
        out += '\\';
      } else if (c >= '0' && c <= '9') {
        // "1." or "1)" would start a numbered list.
        size_t j = i;
        while (j < utf8.size() && utf8[j] >= '0' && utf8[j] <= '9') ++j;
        // For "12. x" this copies 12, adds a backslash and leaves i on the 2, so the loop goes on
        // at the full stop and the result is "12\. x".
        out.append(utf8.substr(i, j - i));
        if (j < utf8.size() && (utf8[j] == '.' || utf8[j] == ')')) out += '\\';
        i = j - 1;
        lineStart = false;
        continue;
      }
      lineStart = false;
    }
    if (IsMarkdownPunctuation(c)) out += '\\';
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken for
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      out += "\uFFFD";
      continue;
    }
    out += c;
  }
}

void AppendPageMarkdown(std::string& out, const rtf::TRichText& page, const TPictureSink& pictures,
                        int& nextNote) {
  TMarkdownWriter(out, pictures, nextNote).Page(page);
}

}  // namespace nv::exporting
