#include "tools/nvd/Export.h"

#include <algorithm>
#include <cstdio>

#include "editor/rtf/RichText.h"
#include "platform/text/AnsiText.h"
#include "tools/nvd/NodePath.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

constexpr std::string_view kBreak = rtf::kLineBreak;

int HeadingLevel(const TDocNode& node) { return std::min(node.Level() + 1, 6); }

// ---- HTML ----

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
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

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  AppendHtmlEscaped(out, utf8);
  return out;
}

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

void AppendHtmlRuns(std::string& out, const rtf::TParagraph& para) {
  if (para.runs.empty()) {
    out += "<br>";
    return;
  }
  for (const rtf::TRun& run : para.runs) {
    const rtf::TCharFormat& f = run.format;
    if (f.colour) {
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", f.colour->red, f.colour->green,
                    f.colour->blue);
      out += "<span style=\"color:";
      out += colour;
      out += "\">";
    }
    if (f.bold) out += "<b>";
    if (f.italic) out += "<i>";
    if (f.underline) out += "<u>";
    if (f.strikeOut) out += "<s>";
    AppendHtmlEscaped(out, run.text);
    if (f.strikeOut) out += "</s>";
    if (f.underline) out += "</u>";
    if (f.italic) out += "</i>";
    if (f.bold) out += "</b>";
    if (f.colour) out += "</span>";
  }
}

void AppendHtmlPage(std::string& out, const rtf::TRichText& page) {
  out += "<div class=\"page\">";
  bool inList = false;
  for (const rtf::TParagraph& para : page.paragraphs) {
    if (para.format.bullet != inList) {
      out += inList ? "</ul>" : "<ul>";
      inList = para.format.bullet;
    }
    const char* tag = para.format.bullet ? "li" : "p";
    out += '<';
    out += tag;
    if (const char* align = AlignmentName(para.format.alignment)) {
      out += " style=\"text-align:";
      out += align;
      out += '"';
    }
    out += '>';
    AppendHtmlRuns(out, para);
    out += "</";
    out += tag;
    out += ">\n";
  }
  if (inList) out += "</ul>";
  out += "</div>\n";
}

// ---- Markdown ----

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

// Escapes `utf8` for Markdown text; `lineStart` tells whether it begins a line, where list,
// heading and code-block markers would otherwise be read.
void AppendMarkdownEscaped(std::string& out, std::string_view utf8, bool& lineStart) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (utf8.substr(i, kBreak.size()) == kBreak) {
      out += "\\\n";
      i += kBreak.size() - 1;
      lineStart = true;
      continue;
    }
    if (lineStart) {
      if (c == ' ') {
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
        out.append(utf8.substr(i, j - i));
        if (j < utf8.size() && (utf8[j] == '.' || utf8[j] == ')')) out += '\\';
        i = j - 1;
        lineStart = false;
        continue;
      }
      lineStart = false;
    }
    if (IsMarkdownPunctuation(c)) out += '\\';
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      out += "\uFFFD";
      continue;
    }
    out += c;
  }
}

struct TEmphasis {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool operator==(const TEmphasis&) const = default;
};

void AppendMarkdownParagraph(std::string& out, const rtf::TParagraph& para) {
  // Neighbouring runs with the same emphasis are one span, so markers are not doubled.
  std::vector<std::pair<TEmphasis, std::string>> spans;
  for (const rtf::TRun& run : para.runs) {
    const TEmphasis e{run.format.bold, run.format.italic, run.format.strikeOut};
    if (!spans.empty() && spans.back().first == e) {
      spans.back().second += run.text;
    } else {
      spans.push_back({e, run.text});
    }
  }
  bool lineStart = true;
  for (const auto& [e, textOfSpan] : spans) {
    const std::string open =
        std::string(e.strike ? "~~" : "") + (e.bold ? "**" : "") + (e.italic ? "*" : "");
    std::string_view body = textOfSpan;
    // Emphasis must not begin or end with a blank; the blanks stay outside the markers.
    size_t first = body.find_first_not_of(" \t");
    if (open.empty() || first == std::string_view::npos ||
        body.find(kBreak) != std::string_view::npos) {
      AppendMarkdownEscaped(out, body, lineStart);
      continue;
    }
    const size_t last = body.find_last_not_of(" \t");
    AppendMarkdownEscaped(out, body.substr(0, first), lineStart);
    out += open;
    lineStart = false;
    AppendMarkdownEscaped(out, body.substr(first, last + 1 - first), lineStart);
    out.append(open.rbegin(), open.rend());
    AppendMarkdownEscaped(out, body.substr(last + 1), lineStart);
  }
}

bool HasText(const rtf::TParagraph& para) {
  for (const rtf::TRun& run : para.runs) {
    if (!run.text.empty()) return true;
  }
  return false;
}

}  // namespace

void WriteTree(const TDocTree& tree, std::ostream& out) {
  std::string line;
  for (const TDocNode* node : tree.TreeOrder()) {
    line.assign(static_cast<size_t>(node->Level()) * 2, ' ');
    line += OneLine(node->Caption());
    line += '\n';
    out << line;
  }
}

void ExportText(const TDocTree& tree, std::ostream& out) {
  WriteTree(tree, out);
  for (const TDocNode* node : tree.TreeOrder()) {
    if (node->IsProject() || !node->Page()) continue;
    const std::string body = PagePlainText(*node->Page());
    if (body.find_first_not_of("\n") == std::string::npos) continue;
    out << "\n== " << OneLine(CaptionPath(*node)) << " ==\n" << body;
  }
}

void ExportHtml(const TDocTree& tree, const std::string& title, std::ostream& out) {
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << HtmlEscaped(title)
      << "</title>\n"
      << "<style>\nbody { font-family: sans-serif; }\n"
         ".page p, .page li { white-space: pre-wrap; margin: 0.2em 0; }\n</style>\n"
         "</head>\n<body>\n";
  std::string chunk;
  for (const TDocNode* node : tree.TreeOrder()) {
    chunk.clear();
    const std::string h = std::to_string(HeadingLevel(*node));
    chunk += "<h" + h + ">";
    AppendHtmlEscaped(chunk, text::AnsiToUtf8(node->Caption()));
    chunk += "</h" + h + ">\n";
    if (!node->IsProject() && node->Page()) {
      const rtf::TRichText page = PageRichText(*node->Page());
      if (!page.paragraphs.empty()) AppendHtmlPage(chunk, page);
    }
    out << chunk;
  }
  out << "</body>\n</html>\n";
}

void ExportMarkdown(const TDocTree& tree, std::ostream& out) {
  std::string chunk;
  bool firstBlock = true;
  for (const TDocNode* node : tree.TreeOrder()) {
    chunk.assign(firstBlock ? "" : "\n");
    firstBlock = false;
    chunk.append(static_cast<size_t>(HeadingLevel(*node)), '#');
    chunk += ' ';
    bool lineStart = false;  // after "# " nothing starts a block
    AppendMarkdownEscaped(chunk, OneLine(node->Caption()), lineStart);
    chunk += '\n';
    if (!node->IsProject() && node->Page()) {
      const rtf::TRichText page = PageRichText(*node->Page());
      bool inList = false;
      for (const rtf::TParagraph& para : page.paragraphs) {
        if (!HasText(para)) continue;
        if (!para.format.bullet || !inList) chunk += '\n';
        inList = para.format.bullet;
        if (inList) chunk += "- ";
        AppendMarkdownParagraph(chunk, para);
        chunk += '\n';
      }
    }
    out << chunk;
  }
}

}  // namespace nv::nvd
