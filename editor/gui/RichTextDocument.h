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
//   bullet, numbering    <-> membership of a QTextList: a disc, circle or square list for a
//                            bullet (the glyph kept as a list property), a numbered style for a
//                            numbering; the list level as a list property (on reading a list
//                            without one, its indent less one). A list's indentation is added
//                            to leftIndent. Items of one level continue their list across
//                            deeper items.
//   highlight            <-> background brush
//   super-, subscript    <-> vertical alignment; small and all caps <-> capitalization
//   hidden               <-> a property, shown greyed (the foreground seen through)
//   field                <-> a property with its instruction; a hyperlink is also an anchor
//                            with its address (an anchor given in the pane is a link to it)
//   table                <-> QTextTable: rows and cells as the page has them, the first full
//                            row's edges as fixed column widths, every row's edges kept as a
//                            table property while the row keeps its cells
//   picture, kept object <-> an image whose format carries the model's object (RichTextObjects);
//                            any other image becomes a PNG picture
// Text without a face of its own is written in the document's default face.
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

// The format of a new table of `columns` columns of one width, across the page.
QTextTableFormat NewTableFormat(int columns);

// Drops the cell edges that the page gave each row of a table (kept while a row keeps its cells),
// so that every row's edges follow the table's column widths: for a table whose rows or columns
// were inserted or deleted.
void ClearRowEdges(QTextTableFormat& format);

// Replaces the whole content of `doc` by `text`, as one step that cannot be undone (the undo
// history is cleared) and leaves `doc` unmodified.
void FillDocument(QTextDocument& doc, const rtf::TRichText& text);

// As FillDocument, for text without formatting of its own: it takes the size of `doc`'s
// default font, as typed text does, rather than RTF's default size.
void FillDocumentWithPlainText(QTextDocument& doc, rtf::TRichText plain);

// Replaces the content of `doc` by a page's text form: its 8-bit bytes (every line followed by
// CR LF) read as RTF, or as plain text when they are not RTF.
void FillDocumentFromPage(QTextDocument& doc, std::string_view pageText);

// The content of `doc` in the rich-text model: every character and image, and the formatting
// above.
rtf::TRichText DocumentToRichText(const QTextDocument& doc);

// The content of `doc` as one RTF document, what a page holds after a commit.
std::string DocumentToRtf(const QTextDocument& doc);

}  // namespace nv::editor
