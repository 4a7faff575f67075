#include "editor/gui/RichTextDocument.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"

namespace nv::editor {
namespace {

using rtf::TAlignment;
using rtf::TCharFormat;
using rtf::TColour;
using rtf::TFontFamily;
using rtf::TFontPitch;
using rtf::TParagraph;
using rtf::TParagraphFormat;
using rtf::TRichText;
using rtf::TRun;

// Char-format properties that keep what QFont cannot say about a face of the model: the face
// they describe, then its RTF family, pitch and character set.
constexpr int kFaceProperty = QTextFormat::UserProperty + 0x4e00;
constexpr int kFamilyProperty = kFaceProperty + 1;
constexpr int kPitchProperty = kFaceProperty + 2;
constexpr int kCharsetProperty = kFaceProperty + 3;

constexpr int kTwipsPerPoint = 20;
constexpr int kBulletHang = -200;  // firstLineIndent of a bullet that says nothing else
// Twips and half points are kept within what RTF numbers hold.
constexpr double kMaxTwips = 32767;
constexpr int kMaxHalfPoints = 32767;
// Distinct character formats remembered while filling; more only cost a conversion each.
constexpr size_t kFormatCacheSize = 64;
// Paragraphs per QTextList while filling. Adding a block to a list costs time in the list's
// length, so a long run of bullets goes into several lists, which show the same.
constexpr int kMaxListBlocks = 256;

QFont::StyleHint StyleHintOf(TFontFamily family) {
  switch (family) {
    case TFontFamily::Roman:
      return QFont::Serif;
    case TFontFamily::Swiss:
      return QFont::SansSerif;
    case TFontFamily::Modern:
      return QFont::TypeWriter;
    case TFontFamily::Script:
      return QFont::Cursive;
    case TFontFamily::Decor:
      return QFont::Decorative;
    default:
      return QFont::AnyStyle;
  }
}

QTextCharFormat ToQt(const TCharFormat& f) {
  QTextCharFormat q;
  const QString face = QString::fromStdString(f.fontName);
  if (!face.isEmpty()) {
    q.setFontFamilies(QStringList{face});
    const QFont::StyleHint hint = StyleHintOf(f.fontFamily);
    if (hint != QFont::AnyStyle) q.setFontStyleHint(hint);
    if (f.fontPitch == TFontPitch::Fixed) q.setFontFixedPitch(true);
  }
  if (!face.isEmpty() || f.fontFamily != TFontFamily::Nil || f.fontPitch != TFontPitch::Default ||
      f.charset != rtf::kAnsiCharset) {
    q.setProperty(kFaceProperty, face);
    q.setProperty(kFamilyProperty, static_cast<int>(f.fontFamily));
    q.setProperty(kPitchProperty, static_cast<int>(f.fontPitch));
    q.setProperty(kCharsetProperty, f.charset);
  }
  q.setFontPointSize(f.sizeHalfPoints / 2.0);
  if (f.bold) q.setFontWeight(QFont::Bold);
  if (f.italic) q.setFontItalic(true);
  if (f.underline) q.setFontUnderline(true);
  if (f.strikeOut) q.setFontStrikeOut(true);
  if (f.colour) q.setForeground(QColor(f.colour->red, f.colour->green, f.colour->blue));
  return q;
}

QTextBlockFormat ToQt(const TParagraphFormat& f) {
  QTextBlockFormat q;
  switch (f.alignment) {
    case TAlignment::Left:
      break;
    case TAlignment::Right:
      q.setAlignment(Qt::AlignRight);
      break;
    case TAlignment::Centre:
      q.setAlignment(Qt::AlignHCenter);
      break;
    case TAlignment::Justify:
      q.setAlignment(Qt::AlignJustify);
      break;
  }
  if (f.leftIndent != 0) q.setLeftMargin(static_cast<double>(f.leftIndent) / kTwipsPerPoint);
  if (f.bullet) {
    // The bullet hangs left of the text, which starts at the left margin on every line.
    q.setProperty(kBulletFirstLineIndentProperty, f.firstLineIndent);
  } else if (f.firstLineIndent != 0) {
    q.setTextIndent(static_cast<double>(f.firstLineIndent) / kTwipsPerPoint);
  }
  return q;
}

// The Qt form of each character format met while filling, looked up by value.
class TFormatCache {
 public:
  const QTextCharFormat& Get(const TCharFormat& f) {
    if (fLast < fEntries.size() && fEntries[fLast].first == f) return fEntries[fLast].second;
    for (size_t i = 0; i < fEntries.size(); ++i) {
      if (fEntries[i].first == f) {
        fLast = i;
        return fEntries[i].second;
      }
    }
    if (fEntries.size() < kFormatCacheSize) {
      fLast = fEntries.size();
      fEntries.emplace_back(f, ToQt(f));
    } else {
      fLast = fNextVictim;
      fNextVictim = (fNextVictim + 1) % kFormatCacheSize;
      fEntries[fLast] = {f, ToQt(f)};
    }
    return fEntries[fLast].second;
  }

 private:
  std::vector<std::pair<TCharFormat, QTextCharFormat>> fEntries;
  size_t fLast = 0;
  size_t fNextVictim = 0;
};

int Twips(double points) {
  if (!std::isfinite(points)) return 0;
  return static_cast<int>(std::lround(std::clamp(points * kTwipsPerPoint, -kMaxTwips, kMaxTwips)));
}

// A list that shows numbers or letters, which a bullet would lose.
bool IsNumbered(const QTextList& list) {
  const QTextListFormat::Style style = list.format().style();
  return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
         style != QTextListFormat::ListSquare;
}

TParagraphFormat ParagraphFormatOf(const QTextBlock& block, const QTextDocument& doc) {
  const QTextBlockFormat q = block.blockFormat();
  TParagraphFormat f;
  const Qt::Alignment align = q.alignment();
  if ((align & Qt::AlignJustify) == Qt::AlignJustify) {
    f.alignment = TAlignment::Justify;
  } else if (align & Qt::AlignHCenter) {
    f.alignment = TAlignment::Centre;
  } else if (align & Qt::AlignRight) {
    f.alignment = TAlignment::Right;
  }
  double left = q.leftMargin() + q.indent() * doc.indentWidth();
  if (const QTextList* list = block.textList()) {
    f.bullet = !IsNumbered(*list);
    left += list->format().indent() * doc.indentWidth();
    f.firstLineIndent = q.hasProperty(kBulletFirstLineIndentProperty)
                            ? q.intProperty(kBulletFirstLineIndentProperty)
                            : kBulletHang;
  } else {
    f.firstLineIndent = Twips(q.textIndent());
  }
  f.leftIndent = Twips(left);
  return f;
}

double DefaultPointSize(const QTextDocument& doc) {
  const QFont font = doc.defaultFont();
  if (font.pointSizeF() > 0) return font.pointSizeF();
  if (font.pixelSize() > 0) return font.pixelSize() * 0.75;
  return 12;
}

TCharFormat CharFormatOf(const QTextCharFormat& q, double defaultPointSize) {
  TCharFormat f;
  if (q.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = q.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty()) f.fontName = families.front().toStdString();
  }
  if (q.hasProperty(kFaceProperty) &&
      q.stringProperty(kFaceProperty) == QString::fromStdString(f.fontName)) {
    const int family = q.intProperty(kFamilyProperty);
    const int pitch = q.intProperty(kPitchProperty);
    if (family >= 0 && family <= static_cast<int>(TFontFamily::Bidi))
      f.fontFamily = TFontFamily(family);
    if (pitch >= 0 && pitch <= static_cast<int>(TFontPitch::Variable))
      f.fontPitch = TFontPitch(pitch);
    f.charset = q.intProperty(kCharsetProperty);
  }
  // Otherwise the face was given in the pane, and the style hint and pitch left in the format
  // may be those of the face before it: the face alone is written, as an ANSI face.
  double points = defaultPointSize;
  if (q.hasProperty(QTextFormat::FontPointSize) && q.fontPointSize() > 0 &&
      std::isfinite(q.fontPointSize())) {
    points = q.fontPointSize();
  } else if (q.hasProperty(QTextFormat::FontPixelSize) &&
             q.intProperty(QTextFormat::FontPixelSize) > 0) {
    points = q.intProperty(QTextFormat::FontPixelSize) * 0.75;
  } else if (q.hasProperty(QTextFormat::FontSizeAdjustment)) {
    // HTML's relative sizes (headings, <font size>, "large"), which the document shows as
    // these multiples of its default size.
    constexpr double kScale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
    points *= kScale[std::clamp(q.intProperty(QTextFormat::FontSizeAdjustment), -2, 4) + 2];
  }
  f.sizeHalfPoints =
      static_cast<int>(std::lround(std::clamp(points * 2, 1.0, double{kMaxHalfPoints})));
  f.bold = q.fontWeight() > QFont::Medium;
  f.italic = q.fontItalic();
  f.underline = q.fontUnderline() || q.underlineStyle() != QTextCharFormat::NoUnderline;
  f.strikeOut = q.fontStrikeOut();
  if (q.hasProperty(QTextFormat::ForegroundBrush)) {
    const QBrush brush = q.foreground();
    if (brush.style() != Qt::NoBrush) {
      const QColor c = brush.color().toRgb();
      f.colour = TColour{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                         static_cast<uint8_t>(c.blue())};
    }
  }
  return f;
}

}  // namespace

void FillDocument(QTextDocument& doc, const TRichText& text) {
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  TFormatCache formats;
  QTextListFormat listFormat;
  listFormat.setStyle(QTextListFormat::ListDisc);
  listFormat.setIndent(0);
  QTextList* list = nullptr;  // the list of the previous paragraph, if it had a bullet
  QTextCharFormat lastChar;   // an empty paragraph's marks take the text before them
  bool first = true;
  for (const TParagraph& para : text.paragraphs) {
    const QTextCharFormat& blockChar =
        para.runs.empty() ? lastChar : formats.Get(para.runs.front().format);
    if (first) {
      cursor.setBlockFormat(ToQt(para.format));
      cursor.setBlockCharFormat(blockChar);
      first = false;
    } else {
      cursor.insertBlock(ToQt(para.format), blockChar);
    }
    if (!para.format.bullet) {
      list = nullptr;
    } else if (list && list->count() < kMaxListBlocks) {
      list->add(cursor.block());
    } else {
      list = cursor.createList(listFormat);
    }
    for (const TRun& run : para.runs) {
      if (run.text.empty()) continue;
      const QTextCharFormat& format = formats.Get(run.format);
      cursor.insertText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())),
                        format);
      lastChar = format;
    }
  }
  cursor.endEditBlock();
  doc.setUndoRedoEnabled(undo);
  doc.setModified(false);
}

void FillDocumentFromPage(QTextDocument& doc, std::string_view pageText) {
  FillDocument(doc, rtf::ReadPage(pageText));
}

TRichText DocumentToRichText(const QTextDocument& doc) {
  TRichText text;
  const double defaultPointSize = DefaultPointSize(doc);
  // Model formats by the document's format index; none for images and other objects, which
  // have no place in a page's text.
  std::unordered_map<int, std::optional<TCharFormat>> formats;
  int lastIndex = -1;
  const std::optional<TCharFormat>* last = nullptr;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    TParagraph para;
    para.format = ParagraphFormatOf(block, doc);
    // A numbered list item keeps its number as text before a tab, as RTF's numbering text is
    // read; it is set in the format of the item's text.
    std::string number;
    if (const QTextList* list = block.textList(); list && IsNumbered(*list))
      number = (list->itemText(block) + QLatin1Char('\t')).toStdString();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const int index = fragment.charFormatIndex();
      if (index != lastIndex) {
        auto found = formats.find(index);
        if (found == formats.end()) {
          const QTextCharFormat q = fragment.charFormat();
          std::optional<TCharFormat> f;
          if (q.objectType() == QTextFormat::NoObject) f = CharFormatOf(q, defaultPointSize);
          found = formats.emplace(index, std::move(f)).first;
        }
        lastIndex = index;
        last = &found->second;
      }
      if (!*last) continue;
      if (!number.empty()) {
        para.runs.push_back(TRun{std::move(number), **last});
        number.clear();
      }
      const QByteArray utf8 = fragment.text().toUtf8();
      if (para.runs.empty() || !(para.runs.back().format == **last))
        para.runs.push_back(TRun{{}, **last});
      para.runs.back().text.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    if (!number.empty())
      para.runs.push_back(
          TRun{std::move(number), CharFormatOf(block.charFormat(), defaultPointSize)});
    text.paragraphs.push_back(std::move(para));
  }
  // The empty document has one empty block: the empty page.
  if (text.paragraphs.size() == 1 && text.paragraphs.front().runs.empty() &&
      text.paragraphs.front().format == TParagraphFormat{}) {
    text.paragraphs.clear();
  }
  return text;
}

std::string DocumentToRtf(const QTextDocument& doc) {
  return rtf::WriteRtf(DocumentToRichText(doc));
}

}  // namespace nv::editor
