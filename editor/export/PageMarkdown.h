// A page of the rich-text model as Markdown (CommonMark with the pipe tables and footnotes of
// its common extensions): paragraphs, lists nested by level, tables, bold, italic and
// strike-out, links, super- and subscript and highlight as inline HTML, pictures as images
// whose files the caller writes, and footnotes and comments as notes at the end of the page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::exporting {

// Appends `utf8` escaped for Markdown text. `lineStart` tells whether it begins a line, where
// list, heading and code-block markers would otherwise be read; it is updated.
void AppendMarkdownEscaped(std::string& out, std::string_view utf8, bool& lineStart);

// Takes a picture of PNG or JPEG data and returns the address under which the Markdown
// shows it (the file the caller writes it to); empty to show no picture. With no sink, no
// picture is shown.
using TPictureSink = std::function<std::string(const rtf::TPicture&)>;

// Appends `page`, each block preceded by a blank line. Notes are numbered from `nextNote`,
// which is advanced, so that their labels are unique across the pages of one file.
void AppendPageMarkdown(std::string& out, const rtf::TRichText& page, const TPictureSink& pictures,
                        int& nextNote);

}  // namespace nv::exporting
