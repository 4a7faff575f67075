// Converts a page's rich text between the rich-text model and the page pane's QTextDocument.
//
// Mapping, in both directions:
//   paragraph            <-> block; an empty page (no paragraphs) is the empty document
//   run                  <-> text of one QTextCharFormat; U+2028 and '\t' stay as they are
//   face name            <-> the char format's font families; a run without a face of its own
//                            has no font family property and shows in the document's default font
//   family, pitch, charset  kept as char-format properties beside the face they belong to (the
//                            family and pitch also as the QFont's style hint and fixed pitch); a
//                            face changed in the pane is written as Nil, default pitch, ANSI
//   size (half points)   <-> fontPointSize (points); without one, the pixel size at 96 dpi, the
//                            default font's size scaled by an HTML relative size, or the
//                            default font's size
//   bold, italic, underline, strike-out, colour (foreground brush; none is the automatic colour)
//   alignment            <-> the block's horizontal alignment
//   leftIndent (twips)   <-> leftMargin (points); on reading, the block's indent is added
//   firstLineIndent      <-> textIndent (points); in a bulleted paragraph the first line's text
//                            lines up with the others and the bullet hangs to its left, so the
//                            model's value is kept as a block property instead
//   bullet               <-> membership of a QTextList (disc style on filling; on reading a
//                            disc, circle or square list, with the list's indentation added to
//                            leftIndent; a numbered list's item is no bullet but starts with
//                            its number and a tab)
#pragma once

#include <QTextFormat>
#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

class QTextDocument;

namespace nv::editor {

// Block property (int, twips): the model's firstLineIndent of a paragraph in a QTextList. A list
// block without it reads as firstLineIndent -200, the hang that the bullet command gives.
inline constexpr int kBulletFirstLineIndentProperty = QTextFormat::UserProperty + 0x4e10;

// Replaces the whole content of `doc` by `text`, as one step that cannot be undone (the undo
// history is cleared) and leaves `doc` unmodified.
void FillDocument(QTextDocument& doc, const rtf::TRichText& text);

// Replaces the content of `doc` by a page's text form: its 8-bit bytes (every line followed by
// CR LF) read as RTF, or as plain text when they are not RTF.
void FillDocumentFromPage(QTextDocument& doc, std::string_view pageText);

// The content of `doc` in the rich-text model: every character, and the formatting above.
// Images and other objects are left out.
rtf::TRichText DocumentToRichText(const QTextDocument& doc);

// The content of `doc` as one RTF document (7-bit ASCII), what a page holds after a commit.
std::string DocumentToRtf(const QTextDocument& doc);

}  // namespace nv::editor
