// A page of the rich-text model as HTML, for the exports of nvd and the window: paragraphs
// with their alignment, lists (nested by level, bulleted or numbered), tables, the character
// formatting, links, pictures as data URIs, and footnotes and comments as notes at the end.
#pragma once

#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::exporting {

// Appends `utf8` escaped for HTML text and attribute values; a line break is <br>, and
// control characters, which HTML cannot hold, are U+FFFD.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);

// Appends `page` as one <div class="page">. Notes are numbered from `nextNote`, which is
// advanced, so that their anchors are unique across the pages of one file.
void AppendPageHtml(std::string& out, const rtf::TRichText& page, int& nextNote);

// The address of a link as an export writes it; empty for a scheme that could run code when
// the file is opened (javascript:, data:, vbscript:).
std::string SafeLinkAddress(std::string_view address);

}  // namespace nv::exporting
