/*
 * Converts between the 8-bit text of a document and UTF-8, and builds the stored, rich and plain
 * forms of a page. Text for one line and text for several lines go through the same escaping loop,
 * which differs only in whether line feeds and tabs survive. The page forms build on each other:
 * plain text comes from rich text, which is read from the joined stored strings.
 */
#include "tools/nvd/NvdText.h"

#include <algorithm>

#include "editor/export/PageFile.h"
#include "editor/rtf/RtfReader.h"
#include "platform/text/AnsiText.h"

namespace nv::nvd {

namespace {

// `utf8` with its control characters (C0, DEL, C1) written as \xHH; with `keepLines`, line
// feeds and tabs stay as they are.
std::string EscapeControls(std::string_view utf8, bool keepLines) {
  std::string out;
  out.reserve(utf8.size());
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    // DecodeUtf8 moves pos past the character, so start to pos is what a kept one copies.
    const char32_t cp = text::DecodeUtf8(utf8, pos);
    const bool kept = keepLines && (cp == '\n' || cp == '\t');
    if (!kept && (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))) {
      out += "\\x";
      // Two digits are enough, since an escaped character lies below 0xA0: a tab becomes \x09.
      out += kHex[(cp >> 4) & 0xF];
      out += kHex[cp & 0xF];
    } else {
      out.append(utf8, start, pos - start);
    }
  }
  return out;
}

}  // namespace

std::string OneLine(std::string_view ansi) {
  std::string out;
  AppendOneLine(out, ansi);
  return out;
}

void AppendOneLine(std::string& out, std::string_view ansi) {
  // Most captions are printable ASCII, which stays as it is.
  const bool printable = std::all_of(ansi.begin(), ansi.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  if (printable) {
    out.append(ansi);
  } else {
    out += EscapeControls(text::AnsiToUtf8(ansi), false);
  }
}

std::string ForTerminal(std::string_view utf8) { return EscapeControls(utf8, true); }

std::string ArgumentToAnsi(std::string_view argument) {
  return text::IsValidUtf8(argument) ? text::Utf8ToAnsi(argument) : std::string(argument);
}

std::string StoredPage(const TPage& page) {
  std::string out;
  for (size_t i = 0; i < page.Lines().size(); ++i) {
    if (i > 0) out += "\r\n";
    out += page.Lines()[i];
  }
  return out;
}

rtf::TRichText PageRichText(const TPage& page) {
  std::string stored = StoredPage(page);
  // One line end goes, so a page ending in two still ends in one.
  if (stored.size() >= 2 && stored.compare(stored.size() - 2, 2, "\r\n") == 0) {
    stored.resize(stored.size() - 2);
  }
  return rtf::ReadPage(stored);
}

std::string PagePlainText(const TPage& page) {
  return exporting::PagePlainText(PageRichText(page));
}

}  // namespace nv::nvd
