// The unformatted text of a rich text, for plain-text exports and searches.
#pragma once

#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

struct TPlainTextOptions {
  // Written after every paragraph and for every line break (U+2028) inside one.
  std::string_view lineEnd = "\n";
  // Written at the start of every bulleted paragraph.
  std::string_view bulletPrefix = "";
};

// The text of every paragraph, in UTF-8, each followed by `options.lineEnd`; in a table, a
// cell's last paragraph is followed by a tab instead unless it ends its row. Hidden text is
// text; objects (pictures, kept groups) have none.
// ReadPlainText gives the paragraphs back (without their formatting).
std::string PlainText(const TRichText& text, const TPlainTextOptions& options = {});

// Reads 8-bit text (UTF-8 when valid, otherwise Windows-1252) as unformatted paragraphs:
// each CR LF, LF or CR ends a paragraph, and text after the last one is a last paragraph.
TRichText ReadPlainText(std::string_view bytes);

}  // namespace nv::rtf
