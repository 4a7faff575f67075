// A page in a file of its own, as the page pane loads and saves one: RTF, or plain text.
#pragma once

#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::exporting {

// The rich text of a file loaded into a page: RTF when the file is RTF, otherwise plain text
// by the text rule (UTF-8 when valid, else Windows-1252). A byte-order mark at the start names
// the encoding instead (UTF-8, or UTF-16 in either byte order) and is not part of the text.
// `plain`, when given, tells whether the file was read as plain text.
rtf::TRichText ReadPageFile(std::string_view bytes, bool* plain = nullptr);

// The unformatted text of a page as a text file writes it: UTF-8, every paragraph ended by a
// line feed, a bulleted paragraph begun with "• ". ReadPageFile reads its paragraphs back.
std::string PagePlainText(const rtf::TRichText& page);

}  // namespace nv::exporting
