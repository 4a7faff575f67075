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

// Attributes of a run of characters.
struct TCharFormat {
  // Face name in UTF-8; empty means no face of its own (the pane's default face).
  std::string fontName;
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
  std::optional<TColour> colour;

  friend bool operator==(const TCharFormat&, const TCharFormat&) = default;
};

struct TRun {
  std::string text;  // UTF-8, no paragraph break (see above)
  TCharFormat format;

  friend bool operator==(const TRun&, const TRun&) = default;
};

enum class TAlignment { Left, Right, Centre, Justify };

// Attributes of a paragraph. Indents are in twips (1/20 point), as in RTF and as
// QTextBlockFormat's leftMargin and textIndent take them once converted to points:
// leftIndent is the indent of every line from the left margin, firstLineIndent the
// indent of the first line relative to leftIndent (negative for a hanging first line).
// The rich-edit "left indent" of the bullet command (following lines relative to the first)
// is -firstLineIndent; a bulleted paragraph as the tool bar makes it has
// leftIndent 200 and firstLineIndent -200.
struct TParagraphFormat {
  TAlignment alignment = TAlignment::Left;
  int leftIndent = 0;
  int firstLineIndent = 0;
  bool bullet = false;

  friend bool operator==(const TParagraphFormat&, const TParagraphFormat&) = default;
};

struct TParagraph {
  TParagraphFormat format;
  // Runs in order. Neighbouring runs may share a format; a paragraph may have no runs (an
  // empty line), and the reader leaves out runs with empty text.
  std::vector<TRun> runs;

  friend bool operator==(const TParagraph&, const TParagraph&) = default;
};

// A whole page. Every paragraph ends with a paragraph mark, so "abc" is one paragraph and
// an empty page has none; a trailing empty line is an empty last paragraph.
struct TRichText {
  std::vector<TParagraph> paragraphs;

  friend bool operator==(const TRichText&, const TRichText&) = default;
};

}  // namespace nv::rtf
