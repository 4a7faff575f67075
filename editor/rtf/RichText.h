// The rich text of a page: paragraphs of formatted runs, as plain values without Qt.
//
// The RTF reader builds it, the RTF writer writes it, the page pane converts it to and from its
// QTextDocument, and the exports walk it directly.
//
// Text is UTF-8 in std::string: compact for text that is mostly ASCII, what QString::fromUtf8 and
// the HTML, Markdown and plain-text exports take without a conversion, and the form that the
// project's text module (platform/text/AnsiText.h) already speaks.
//
// A run's text holds no paragraph break: paragraphs are the elements of TRichText::paragraphs.
// Within a paragraph, U+2028 (LINE SEPARATOR, what QTextDocument uses as well) is a line break
// and '\t' a tab. The writer also takes '\n', '\r' and "\r\n" in run text as line breaks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nv::rtf {

// The line break inside a paragraph, U+2028, in UTF-8.
inline constexpr char kLineBreak[] = "\u2028";

struct TColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const TColour&, const TColour&) = default;
};

// The font family of RTF's font table (\fnil, \froman, ...), the closest it has to a style hint.
enum class TFontFamily { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

// RTF's \fprq: default, fixed or variable pitch.
enum class TFontPitch { Default = 0, Fixed = 1, Variable = 2 };

// Character set numbers of RTF's \fcharset (the Windows LOGFONT values); the common ones.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;
inline constexpr int kSymbolCharset = 2;

// Raised or lowered text (RTF's \super and \sub).
enum class TVerticalPosition : uint8_t { Baseline, Superscript, Subscript };

// Attributes of a run of characters.
struct TCharFormat {
  // Face name in UTF-8; empty means no face of its own (the pane's default face).
  std::string fontName{};
  TFontFamily fontFamily = TFontFamily::Nil;
  TFontPitch fontPitch = TFontPitch::Default;
  int charset = kAnsiCharset;
  // Size in half points (RTF's \fs): 24 is 12 points. Always at least 1.
  int sizeHalfPoints = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  // Text colour; none is the automatic colour (the pane's text colour).
  std::optional<TColour> colour{};
  // Highlight (background) colour; none is no highlight.
  std::optional<TColour> background{};
  TVerticalPosition vertical = TVerticalPosition::Baseline;
  bool smallCaps = false;
  bool allCaps = false;
  bool hidden = false;  // RTF's \v: kept and written, shown greyed in the pane
  // The instruction of the field whose shown result this run is (`HYPERLINK "address"` for a
  // link, see Field.h); empty when the run is no field's result. Neighbouring runs with one
  // instruction are one field.
  std::string field = {};

  friend bool operator==(const TCharFormat&, const TCharFormat&) = default;
};

// The kinds of picture data. Png and Jpeg are shown; others are kept as they were read.
enum class TPictureFormat : uint8_t { Png, Jpeg, Other };

// A picture of RTF's \pict. Sizes are as the RTF gives them: the shown size is the goal size
// (or the pixel size at 96 dpi when there is none) scaled by the percentages.
struct TPicture {
  TPictureFormat format = TPictureFormat::Png;
  std::string data{};   // Png and Jpeg: the image file's bytes
  int pixelWidth = 0;   // \picw
  int pixelHeight = 0;  // \pich
  int goalWidth = 0;    // \picwgoal, twips; 0: none given
  int goalHeight = 0;   // \pichgoal
  int scaleX = 100;     // \picscalex, percent
  int scaleY = 100;

  // The shown size in twips.
  int ShownWidth() const { return Shown(goalWidth, pixelWidth, scaleX); }
  int ShownHeight() const { return Shown(goalHeight, pixelHeight, scaleY); }

  friend bool operator==(const TPicture&, const TPicture&) = default;

 private:
  // Pixels count at 96 dpi (15 twips); a metafile's \picw is in hundredths of a millimetre.
  int Shown(int goal, int pixels, int scale) const {
    const int64_t base = goal > 0                          ? goal
                         : format == TPictureFormat::Other ? int64_t{pixels} * 1440 / 2540
                                                           : int64_t{pixels} * 15;
    const int64_t shown = base * scale / 100;
    return static_cast<int>(shown < 0 ? 0 : shown > 0x7FFFFFF ? 0x7FFFFFF : shown);
  }
};

// Something in a page that is no text: a picture, or an RTF group that the pane cannot show
// (a footnote, comment, text box, header, shape, field without a result, or any destination
// the model does not know), kept byte for byte at its place.
struct TObject {
  // The group as it was read, written back as it is; empty for a picture of Png or Jpeg data,
  // which is written from `picture`.
  std::string rtf = {};
  // What the group is, for a marker: its destination's word ("footnote", "annotation", "shp",
  // "pict" ...).
  std::string kind = {};
  // Set when the object is a picture (also one kept as read, for its size).
  std::optional<TPicture> picture = std::nullopt;

  friend bool operator==(const TObject&, const TObject&) = default;
};

// A run is text in one format, or one object (with empty text) in the format around it.
struct TRun {
  std::string text;  // UTF-8, no paragraph break (see above)
  TCharFormat format;
  std::shared_ptr<const TObject> object = nullptr;  // shared, since runs are copied freely

  friend bool operator==(const TRun& a, const TRun& b) {
    return a.text == b.text && a.format == b.format &&
           (a.object == b.object || (a.object && b.object && *a.object == *b.object));
  }
};

enum class TAlignment { Left, Right, Centre, Justify };

// Attributes of a paragraph. Indents are in twips (1/20 point), as in RTF and as
// QTextBlockFormat's leftMargin and textIndent take them once converted to points:
// leftIndent is the indent of every line from the left margin, firstLineIndent the
// indent of the first line relative to leftIndent (negative for a hanging first line).
// The rich-edit "left indent" of the bullet command (following lines relative to the first)
// is -firstLineIndent; a bulleted paragraph as the tool bar makes it has
// leftIndent 200 and firstLineIndent -200.
// The numbering of a numbered list paragraph.
enum class TNumbering : uint8_t { None, Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };

inline constexpr int kMaxListLevel = 8;  // levels 0..8, as in RTF's \ilvl

struct TParagraphFormat {
  TAlignment alignment = TAlignment::Left;
  int leftIndent = 0;
  int firstLineIndent = 0;
  bool bullet = false;
  // A numbered list item; its number is not part of the text. Never together with `bullet`.
  TNumbering numbering = TNumbering::None;
  int listLevel = 0;  // of a bulleted or numbered paragraph, 0..kMaxListLevel
  // The glyph of a bulleted paragraph, UTF-8; empty is the usual bullet, U+2022.
  std::string bulletGlyph = {};
  bool inTable = false;  // the paragraph is in a table cell (see TTablePlace)

  friend bool operator==(const TParagraphFormat&, const TParagraphFormat&) = default;
};

// Where a paragraph of a table (TParagraphFormat::inTable) ends. A cell is its paragraphs up to
// one that ends the cell; a row is its cells up to one whose last paragraph ends the row.
struct TTableEnd {
  bool cell = false;  // the paragraph is its cell's last (RTF's \cell)
  bool row = false;   // ... and its cell is the row's last (\row follows)
  // On a row's last paragraph: the right edge of every cell, in twips from the left margin.
  std::vector<int> cellEdges = {};

  friend bool operator==(const TTableEnd&, const TTableEnd&) = default;
};

struct TParagraph {
  TParagraphFormat format;
  // Runs in order. Neighbouring runs may share a format; a paragraph may have no runs (an
  // empty line), and the reader leaves out runs with empty text and no object.
  std::vector<TRun> runs;
  TTableEnd tableEnd = {};  // of a paragraph in a table

  friend bool operator==(const TParagraph&, const TParagraph&) = default;
};

// A whole page. Every paragraph ends with a paragraph mark, so "abc" is one paragraph and
// an empty page has none; a trailing empty line is an empty last paragraph.
struct TRichText {
  std::vector<TParagraph> paragraphs;

  friend bool operator==(const TRichText&, const TRichText&) = default;
};

}  // namespace nv::rtf
