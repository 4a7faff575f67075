// How nvd shows the 8-bit texts of a document on a UTF-8 terminal, and the text of a page.
#pragma once

#include <string>
#include <string_view>

#include "document/model/TPage.h"
#include "editor/rtf/RichText.h"

namespace nv::nvd {

// 8-bit system text as UTF-8 on one line: control characters (C0, DEL, C1) are written as
// \xHH, so a caption never breaks the line it stands on or drives the terminal.
std::string OneLine(std::string_view ansi);
// The same appended to `out`.
void AppendOneLine(std::string& out, std::string_view ansi);

// UTF-8 text of several lines for a terminal: control characters other than line feeds and
// tabs are written as \xHH, so a page cannot drive the terminal it is shown on.
std::string ForTerminal(std::string_view utf8);

// A text typed on the terminal or given in an argument (UTF-8 when valid, else taken byte for
// byte) as 8-bit system text, by the text rule.
std::string ArgumentToAnsi(std::string_view argument);

// The page strings as stored, joined by CR LF: for a page read from a file, exactly the bytes
// of its one stored string.
std::string StoredPage(const TPage& page);

// The rich text of a page as the page pane shows it (RTF, else plain text), without the line
// end that every stored page string carries.
rtf::TRichText PageRichText(const TPage& page);

// The unformatted text of a page in UTF-8, a line end after each paragraph, bullets as "• ".
std::string PagePlainText(const TPage& page);

}  // namespace nv::nvd
