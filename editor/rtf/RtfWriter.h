// Writes the rich-text model as one RTF document in the form a Windows rich-edit control
// writes: \rtf1\ansi\ansicpg1252\deff0, a font table and a colour table, \viewkind4\uc1,
// lists as \pntext and \pn, tables as \trowd ... \cell ... \row, links and other fields as
// \field, pictures as \pict. Windows-1252 characters are written as themselves or \'hh,
// every other character as \uN with the fallback \'3f ("?"), so that no text is lost; runs of
// East Asian or right-to-left text also get their associated properties (\dbch, \rtlch with
// \af, \afs, \ab, \ai), which LibreOffice and Word take for those scripts.
// The grammar is in docs/formats/rtf.md.
#pragma once

#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

struct TRtfWriteOptions {
  // The face written for runs without a face of their own: the pane's default face. Empty
  // writes them in a font with an empty name, which some readers show as a face of their own.
  std::string_view defaultFontName;
};

// The RTF document of `text`, ending with its closing brace: plain 7-bit ASCII, except for
// kept objects (TObject::rtf), which are written back byte for byte.
std::string WriteRtf(const TRichText& text, const TRtfWriteOptions& options = {});

}  // namespace nv::rtf
