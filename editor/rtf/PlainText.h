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

// The text of every paragraph, in UTF-8, each followed by `options.lineEnd`.
// ReadPlainText gives the paragraphs back (without their formatting).
std::string PlainText(const TRichText& text, const TPlainTextOptions& options = {});

}  // namespace nv::rtf
