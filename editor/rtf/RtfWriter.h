// Writes the rich-text model as one RTF document in the form a Windows rich-edit control
// writes: \rtf1\ansi\ansicpg1252\deff0, a font table and a colour table, \viewkind4\uc1,
// bullets as \pntext and \pn. Windows-1252 characters are written as themselves or \'hh,
// every other character as \uN with the fallback \'3f ("?"), so that no text is lost.
// The grammar is in docs/formats/rtf.md.
#pragma once

#include <string>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

// The RTF document of `text`, plain 7-bit ASCII, ending with its closing brace.
std::string WriteRtf(const TRichText& text);

}  // namespace nv::rtf
