// The text that a kept group holds, for the notes of exports and for searches.
#pragma once

#include <string>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

// True for the kept groups that are notes of the page: footnotes, endnotes and comments.
bool IsNote(const TObject& object);

// The plain text of a kept group (a footnote's or comment's text), its paragraphs joined by
// blanks; empty for pictures and groups without text.
std::string KeptText(const TObject& object);

}  // namespace nv::rtf
