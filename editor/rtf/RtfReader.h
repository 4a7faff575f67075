// Reads the RTF that Windows rich-edit controls, WordPad, Word, LibreOffice and pandoc write,
// and the plain text that a page may hold instead, into the rich-text model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichText.h"

namespace nv::rtf {

// True when `bytes` begin as an RTF document does, with "{\rtf".
bool IsRtf(std::string_view bytes);

// Reads an RTF document; none when `bytes` are not RTF (IsRtf is false).
// Damaged RTF gives what can be read, in time linear in its length: anything after the
// document's closing brace (a page's trailing CR LF, say) is ignored, groups still open at
// the end of the input are closed there, nesting deeper than a fixed limit keeps the
// formatting of the limit, and numbers out of range are clamped.
std::optional<TRichText> ReadRtf(std::string_view bytes);

// A page's text form as the page pane shows it: RTF when it is RTF, otherwise plain text.
TRichText ReadPage(std::string_view bytes);

// The text of a page as PlainText(ReadPage(bytes)) gives it with the usual options, read
// without building the rich text.
std::string ReadPageText(std::string_view bytes);
// The same into `text`, in the room it has (for a reader of many pages, which keeps one string).
void ReadPageText(std::string_view bytes, std::string& text);

}  // namespace nv::rtf
