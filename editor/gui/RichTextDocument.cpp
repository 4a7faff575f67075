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
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/gui/RichTextObjects.h"
#include "editor/rtf/Field.h"
#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"
#include "editor/rtf/TableLayout.h"

namespace nv::editor {
namespace {

using rtf::TAlignment;
using rtf::TCharFormat;
using rtf::TColour;
using rtf::TFontFamily;
using rtf::TFontPitch;
using rtf::TNumbering;
using rtf::TParagraph;
using rtf::TParagraphFormat;
using rtf::TRichText;
using rtf::TRun;
using rtf::TVerticalPosition;

// Char-format properties that keep what QFont cannot say about a face of the model: the face
// they describe, then its RTF family, pitch and character set.
constexpr int kFaceProperty = QTextFormat::UserProperty + 0x4e00;
constexpr int kFamilyProperty = kFaceProperty + 1;
constexpr int kPitchProperty = kFaceProperty + 2;
constexpr int kCharsetProperty = kFaceProperty + 3;
// The instruction of the field a run is the result of (QString).
constexpr int kFieldProperty = kFaceProperty + 4;
// Hidden text (bool), shown greyed; and its own colour (QColor, none for the automatic one),
// which the greyed foreground stands in for.
constexpr int kHiddenProperty = kFaceProperty + 5;
constexpr int kHiddenColourProperty = kFaceProperty + 6;
// List-format properties: the model's list level (int) and bullet glyph (QString).
constexpr int kListLevelProperty = kFaceProperty + 7;
constexpr int kBulletGlyphProperty = kFaceProperty + 8;
// Table-format property: each row's cell edges in twips (QVariantList of QList<int>).
constexpr int kRowEdgesProperty = kFaceProperty + 9;
// Block property (bool): an empty block that the document needs before or after a table at
// its start or end, which is no paragraph of the page.
constexpr int kSpacerProperty = kFaceProperty + 10;
constexpr int kHiddenAlpha = 110;

constexpr int kTwipsPerPoint = 20;
constexpr double kTwipsPerPixel = 15;  // at 96 pixels per inch
constexpr double kTableCellPadding = 3;
constexpr int kBulletHang = -200;  // firstLineIndent of a bullet that says nothing else
// Twips and half points are kept within what RTF numbers hold.
constexpr double kMaxTwips = 32767;
constexpr double kPageWidth = 9360;  // twips, 6.5 inches, shared by columns without a width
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
  const auto qcolour = [](const TColour& c) { return QColor(c.red, c.green, c.blue); };
  if (f.hidden) {
    // Greyed: the text's own colour, or the automatic one, seen through.
    QColor shown = f.colour ? qcolour(*f.colour) : QColor(Qt::black);
    shown.setAlpha(kHiddenAlpha);
    q.setForeground(shown);
    q.setProperty(kHiddenProperty, true);
    q.setProperty(kHiddenColourProperty, f.colour ? QVariant(qcolour(*f.colour)) : QVariant());
  } else if (f.colour) {
    q.setForeground(qcolour(*f.colour));
  }
  if (f.background) q.setBackground(qcolour(*f.background));
  if (f.vertical == TVerticalPosition::Superscript)
    q.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  if (f.vertical == TVerticalPosition::Subscript)
    q.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  if (f.smallCaps) q.setFontCapitalization(QFont::SmallCaps);
  if (f.allCaps) q.setFontCapitalization(QFont::AllUppercase);
  if (!f.field.empty()) {
    q.setProperty(kFieldProperty, QString::fromStdString(f.field));
    if (const std::string address = rtf::LinkAddress(f.field); !address.empty()) {
      q.setAnchor(true);
      q.setAnchorHref(QString::fromStdString(address));
    }
  }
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
  if (f.bullet || f.numbering != TNumbering::None) {
    // The marker hangs left of the text, which starts at the left margin on every line.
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

// A list that shows numbers or letters, not bullets.
bool IsNumbered(const QTextList& list) {
  const QTextListFormat::Style style = list.format().style();
  return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
         style != QTextListFormat::ListSquare;
}

constexpr std::string_view kCircleGlyph = "\u25E6";
constexpr std::string_view kSquareGlyph = "\u25AA";

// The bullet style closest to a glyph of the model.
QTextListFormat::Style BulletStyle(const std::string& glyph) {
  if (glyph == "o" || glyph == kCircleGlyph || glyph == "\u25CB")
    return QTextListFormat::ListCircle;
  if (glyph == kSquareGlyph || glyph == "\u25A0" || glyph == "\u25A1" || glyph == "\u25FE")
    return QTextListFormat::ListSquare;
  return QTextListFormat::ListDisc;
}

QTextListFormat::Style NumberStyle(TNumbering numbering) {
  switch (numbering) {
    case TNumbering::LowerLetter:
      return QTextListFormat::ListLowerAlpha;
    case TNumbering::UpperLetter:
      return QTextListFormat::ListUpperAlpha;
    case TNumbering::LowerRoman:
      return QTextListFormat::ListLowerRoman;
    case TNumbering::UpperRoman:
      return QTextListFormat::ListUpperRoman;
    default:
      return QTextListFormat::ListDecimal;
  }
}

TNumbering NumberingOf(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListLowerAlpha:
      return TNumbering::LowerLetter;
    case QTextListFormat::ListUpperAlpha:
      return TNumbering::UpperLetter;
    case QTextListFormat::ListLowerRoman:
      return TNumbering::LowerRoman;
    case QTextListFormat::ListUpperRoman:
      return TNumbering::UpperRoman;
    default:
      return TNumbering::Decimal;
  }
}

QTextListFormat ListFormatOf(const TParagraphFormat& f) {
  QTextListFormat q;
  q.setStyle(f.bullet ? BulletStyle(f.bulletGlyph) : NumberStyle(f.numbering));
  q.setIndent(0);  // the block's margin has the whole indent
  if (f.listLevel != 0) q.setProperty(kListLevelProperty, f.listLevel);
  if (!f.bulletGlyph.empty())
    q.setProperty(kBulletGlyphProperty, QString::fromStdString(f.bulletGlyph));
  return q;
}

// The model's list attributes of a block in `list`.
void ReadList(const QTextList& list, TParagraphFormat& f) {
  const QTextListFormat q = list.format();
  if (IsNumbered(list)) {
    f.numbering = NumberingOf(q.style());
  } else {
    f.bullet = true;
    const std::string glyph = q.stringProperty(kBulletGlyphProperty).toStdString();
    if (BulletStyle(glyph) == q.style()) {
      f.bulletGlyph = glyph;
    } else if (q.style() == QTextListFormat::ListCircle) {
      f.bulletGlyph = kCircleGlyph;
    } else if (q.style() == QTextListFormat::ListSquare) {
      f.bulletGlyph = kSquareGlyph;
    }
  }
  f.listLevel = q.hasProperty(kListLevelProperty)
                    ? std::clamp(q.intProperty(kListLevelProperty), 0, rtf::kMaxListLevel)
                    : std::clamp(q.indent() - 1, 0, rtf::kMaxListLevel);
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
    ReadList(*list, f);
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
  const auto colourOf = [](const QColor& qc) {
    const QColor c = qc.toRgb();
    return TColour{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                   static_cast<uint8_t>(c.blue())};
  };
  f.hidden = q.boolProperty(kHiddenProperty);
  if (f.hidden) {
    const QVariant own = q.property(kHiddenColourProperty);
    if (own.isValid()) f.colour = colourOf(own.value<QColor>());
  } else if (q.hasProperty(QTextFormat::ForegroundBrush)) {
    const QBrush brush = q.foreground();
    if (brush.style() != Qt::NoBrush) f.colour = colourOf(brush.color());
  }
  if (q.hasProperty(QTextFormat::BackgroundBrush)) {
    const QBrush brush = q.background();
    if (brush.style() != Qt::NoBrush && brush.color().alpha() > 0)
      f.background = colourOf(brush.color());
  }
  switch (q.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
      f.vertical = TVerticalPosition::Superscript;
      break;
    case QTextCharFormat::AlignSubScript:
      f.vertical = TVerticalPosition::Subscript;
      break;
    default:
      break;
  }
  f.smallCaps = q.fontCapitalization() == QFont::SmallCaps;
  f.allCaps = q.fontCapitalization() == QFont::AllUppercase;
  // A link made or changed in the pane (or pasted) is a link to its address; a field read
  // from the page keeps its instruction.
  const std::string field = q.stringProperty(kFieldProperty).toStdString();
  const std::string href = q.isAnchor() ? q.anchorHref().toStdString() : std::string();
  if (!href.empty() && rtf::LinkAddress(field) != href) {
    f.field = rtf::LinkInstruction(href);
  } else {
    f.field = field;
  }
  return f;
}

// How a table of the pane looks: thin grey borders, no spacing between its cells.
QTextTableFormat TableLook() {
  QTextTableFormat format;
  format.setCellPadding(kTableCellPadding);
  format.setCellSpacing(0);
  format.setBorder(1);
  format.setBorderCollapse(true);
  format.setBorderBrush(QColor(160, 160, 160));
  format.setAlignment(Qt::AlignLeft);
  return format;
}

// Fills a document from the model, paragraph by paragraph and table by table.
class TFiller {
 public:
  explicit TFiller(QTextDocument& doc) : fDoc(doc), fCursor(&doc) {}

  void Fill(const TRichText& text) {
    const auto& paragraphs = text.paragraphs;
    for (size_t i = 0; i < paragraphs.size();) {
      if (paragraphs[i].format.inTable) {
        i = FillTable(text, i);
      } else {
        FillParagraph(fCursor, paragraphs[i]);
        ++i;
      }
    }
    if (fFresh && fAfterTable) MarkSpacer(fCursor);  // the block after a last table
  }

 private:
  // Puts `para` in the block at `cursor` when that one is unused, otherwise in a new block.
  void FillParagraph(QTextCursor& cursor, const TParagraph& para) {
    const QTextCharFormat& blockChar =
        para.runs.empty() ? fLastChar : fFormats.Get(para.runs.front().format);
    if (fFresh) {
      cursor.setBlockFormat(ToQt(para.format));
      cursor.setBlockCharFormat(blockChar);
      fFresh = false;
    } else {
      cursor.insertBlock(ToQt(para.format), blockChar);
    }
    fAfterTable = false;
    FillList(cursor, para.format);
    for (const TRun& run : para.runs) {
      if (run.object) {
        QTextImageFormat image = ObjectImageFormat(fDoc, run.object);
        image.merge(fFormats.Get(run.format));
        image.setProperty(kObjectProperty, QVariant::fromValue(run.object));
        cursor.insertImage(image);
        continue;
      }
      if (run.text.empty()) continue;
      const QTextCharFormat& format = fFormats.Get(run.format);
      cursor.insertText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())),
                        format);
      fLastChar = format;
    }
  }

  // Puts the block at `cursor` into the list of its level, or starts one. Items of a level
  // continue their list across deeper items; any paragraph outside a list ends them all.
  void FillList(QTextCursor& cursor, const TParagraphFormat& f) {
    if (!f.bullet && f.numbering == TNumbering::None) {
      fLists.fill({});
      return;
    }
    const auto level = static_cast<size_t>(std::clamp(f.listLevel, 0, rtf::kMaxListLevel));
    for (size_t deeper = level + 1; deeper < fLists.size(); ++deeper) fLists[deeper] = {};
    TOpenList& open = fLists[level];
    const QTextListFormat format = ListFormatOf(f);
    // A long run of bullets goes into several lists, which show the same; numbers would
    // start again, so a numbered list stays one.
    if (open.list && open.format == format &&
        (f.numbering != TNumbering::None || open.list->count() < kMaxListBlocks)) {
      open.list->add(cursor.block());
      return;
    }
    open = {cursor.createList(format), format};
  }

  size_t FillTable(const TRichText& text, size_t first) {
    const rtf::TTableLayout layout = rtf::TableAt(text, first);
    const int rows = static_cast<int>(layout.rows.size());
    const int columns = static_cast<int>(std::max<size_t>(layout.Columns(), 1));
    if (fFresh && !fAfterTable) MarkSpacer(fCursor);  // the block the document needs before
    fLists.fill({});
    QTextTable* table = fCursor.insertTable(rows, columns, TableFormatOf(layout, columns));
    for (int r = 0; r < rows; ++r) {
      const rtf::TRowLayout& row = layout.rows[r];
      for (int c = 0; c < static_cast<int>(row.cells.size()); ++c) {
        QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
        fFresh = true;
        for (size_t p = row.cells[c].first; p < row.cells[c].end; ++p) {
          TParagraph para = text.paragraphs[p];
          para.format.inTable = false;
          FillParagraph(cell, para);
        }
      }
    }
    fLists.fill({});
    fCursor = table->lastCursorPosition();
    fCursor.movePosition(QTextCursor::NextBlock);
    fFresh = true;
    fAfterTable = true;
    return layout.end;
  }

  static QTextTableFormat TableFormatOf(const rtf::TTableLayout& layout, int columns) {
    QTextTableFormat format = TableLook();
    // Column widths from the first row that has them all.
    QList<QTextLength> widths;
    QVariantList rowEdges;
    for (const rtf::TRowLayout& row : layout.rows) {
      const std::vector<int> edges = row.cellEdges ? *row.cellEdges : std::vector<int>{};
      rowEdges.push_back(QVariant::fromValue(QList<int>(edges.begin(), edges.end())));
      if (!widths.isEmpty() || static_cast<int>(edges.size()) != columns) continue;
      int left = 0;
      for (const int edge : edges) {
        const double pixels = std::max(edge - left, 1) / kTwipsPerPixel;
        widths.push_back(QTextLength(QTextLength::FixedLength, pixels));
        left = edge;
      }
    }
    if (!widths.isEmpty()) format.setColumnWidthConstraints(widths);
    format.setProperty(kRowEdgesProperty, rowEdges);
    return format;
  }

  static void MarkSpacer(QTextCursor& cursor) {
    QTextBlockFormat spacer;
    spacer.setProperty(kSpacerProperty, true);
    cursor.setBlockFormat(spacer);
  }

  struct TOpenList {
    QTextList* list = nullptr;
    QTextListFormat format;
  };

  QTextDocument& fDoc;
  QTextCursor fCursor;
  TFormatCache fFormats;
  std::array<TOpenList, rtf::kMaxListLevel + 1> fLists;
  QTextCharFormat fLastChar;  // an empty paragraph's marks take the text before them
  bool fFresh = true;         // the cursor's block holds no paragraph yet
  bool fAfterTable = false;   // ... and it is the one after a table
};

// Reads the blocks of a document into paragraphs of the model, one by one in their order.
class TBlockReader {
 public:
  explicit TBlockReader(const QTextDocument& doc)
      : fDoc(doc),
        fDefaultPointSize(DefaultPointSize(doc)),
        fHasFrames(!doc.rootFrame()->childFrames().isEmpty()) {}

  // The paragraph of `block`; none for a block that is no paragraph of the page.
  std::optional<TParagraph> Read(const QTextBlock& block) {
    const QTextTable* table = fHasFrames ? QTextCursor(block).currentTable() : nullptr;
    if (!table && fHasFrames && IsSpacer(block)) return std::nullopt;
    TParagraph para;
    para.format = ParagraphFormatOf(block, fDoc);
    if (table && !ReadCell(*table, block, para)) return std::nullopt;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) ReadFragment(fragment, para);
    }
    return para;
  }

 private:
  struct TConverted {
    TCharFormat format;
    TObjectRef object{};  // of an image
    bool text = false;    // plain text (not an object of another kind)
  };

  void ReadFragment(const QTextFragment& fragment, TParagraph& para) {
    const int index = fragment.charFormatIndex();
    if (index != fLastIndex) {
      auto found = fFormats.find(index);
      if (found == fFormats.end()) found = fFormats.emplace(index, Convert(fragment)).first;
      fLastIndex = index;
      fLast = &found->second;
    }
    if (fLast->object) {
      // Each object character of the fragment is one object.
      for (int i = 0; i < fragment.length(); ++i)
        para.runs.push_back(TRun{{}, fLast->format, fLast->object});
      return;
    }
    if (!fLast->text) return;
    const QByteArray utf8 = fragment.text().toUtf8();
    if (para.runs.empty() || para.runs.back().object || !(para.runs.back().format == fLast->format))
      para.runs.push_back(TRun{{}, fLast->format});
    para.runs.back().text.append(utf8.constData(), static_cast<size_t>(utf8.size()));
  }

  TConverted Convert(const QTextFragment& fragment) const {
    const QTextCharFormat q = fragment.charFormat();
    TConverted converted{.format = CharFormatOf(q, fDefaultPointSize)};
    if (q.isImageFormat()) {
      converted.object = ObjectOfImage(fDoc, q.toImageFormat());
    } else {
      converted.text = q.objectType() == QTextFormat::NoObject;
    }
    return converted;
  }

  // An empty block that the filler put before a table at the document's start or after one
  // at its end.
  static bool IsSpacer(const QTextBlock& block) {
    if (!block.blockFormat().boolProperty(kSpacerProperty) || block.length() > 1) return false;
    const QTextBlock before = block.previous();
    const QTextBlock after = block.next();
    if (!before.isValid()) return after.isValid() && QTextCursor(after).currentTable();
    return !after.isValid() && QTextCursor(before).currentTable();
  }

  // Sets the table attributes of a block in `table`; false for a block of a cell that pads a
  // row to the table's width and holds nothing.
  bool ReadCell(const QTextTable& table, const QTextBlock& block, TParagraph& para) {
    const QTextTableCell cell = table.cellAt(block.position());
    if (!cell.isValid()) return true;
    para.format.inTable = true;
    const std::vector<int>& edges = RowEdges(table, cell.row());
    const int cells = static_cast<int>(edges.size());
    if (cell.column() >= cells) return false;
    const bool lastOfCell = block.position() + block.length() > cell.lastPosition();
    para.tableEnd.cell = lastOfCell;
    if (lastOfCell && cell.column() + cell.columnSpan() >= cells) {
      para.tableEnd.row = true;
      para.tableEnd.cellEdges = edges;
    }
    return true;
  }

  // The cell edges of `row`: as the page gave them while the row has that many cells, or
  // from the table's column widths. Cells beyond the row's own that hold nothing pad it.
  const std::vector<int>& RowEdges(const QTextTable& table, int row) {
    if (&table == fEdgesTable && row == fEdgesRow) return fEdges;
    const QTextTableFormat format = table.format();
    const QVariantList stored = format.property(kRowEdgesProperty).toList();
    std::vector<int> edges;
    if (row < stored.size()) {
      const QList<int> own = stored[row].value<QList<int>>();
      edges.assign(own.begin(), own.end());
    }
    const int columns = table.columns();
    bool padded = !edges.empty() && static_cast<int>(edges.size()) <= columns;
    for (int c = static_cast<int>(edges.size()); padded && c < columns; ++c) {
      const QTextTableCell cell = table.cellAt(row, c);
      padded = cell.lastPosition() == cell.firstPosition();
    }
    if (!padded) edges = ColumnEdges(format, columns);
    fEdgesTable = &table;
    fEdgesRow = row;
    fEdges = std::move(edges);
    return fEdges;
  }

  static std::vector<int> ColumnEdges(const QTextTableFormat& format, int columns) {
    const QList<QTextLength> widths = format.columnWidthConstraints();
    std::vector<int> edges;
    int right = 0;
    for (int c = 0; c < columns; ++c) {
      double twips = kPageWidth / std::max(columns, 1);
      if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) {
        twips = widths[c].rawValue() * kTwipsPerPixel;
      } else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength) {
        twips = widths[c].rawValue() * kPageWidth / 100;
      }
      right += std::max(1, static_cast<int>(std::lround(std::min(twips, kMaxTwips))));
      edges.push_back(right);
    }
    return edges;
  }

  const QTextDocument& fDoc;
  const double fDefaultPointSize;
  const bool fHasFrames;  // tables are frames: a document without them needs no look-up
  std::unordered_map<int, TConverted> fFormats;  // by the document's format index
  int fLastIndex = -1;
  const TConverted* fLast = nullptr;
  const QTextTable* fEdgesTable = nullptr;  // the row whose edges were found last
  int fEdgesRow = -1;
  std::vector<int> fEdges;
};

}  // namespace

QTextTableFormat NewTableFormat(int columns) {
  QTextTableFormat format = TableLook();
  columns = std::max(columns, 1);
  format.setColumnWidthConstraints(QList<QTextLength>(
      columns, QTextLength(QTextLength::FixedLength, kPageWidth / columns / kTwipsPerPixel)));
  return format;
}

void ClearRowEdges(QTextTableFormat& format) { format.clearProperty(kRowEdgesProperty); }

void FillDocument(QTextDocument& doc, const TRichText& text) {
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  QTextCursor edit(&doc);
  edit.beginEditBlock();
  TFiller(doc).Fill(text);
  edit.endEditBlock();
  doc.setUndoRedoEnabled(undo);
  doc.setModified(false);
}

void FillDocumentWithPlainText(QTextDocument& doc, TRichText plain) {
  const int size = static_cast<int>(std::lround(DefaultPointSize(doc) * 2));
  for (TParagraph& para : plain.paragraphs) {
    for (TRun& run : para.runs) run.format.sizeHalfPoints = size;
  }
  FillDocument(doc, plain);
}

void FillDocumentFromPage(QTextDocument& doc, std::string_view pageText) {
  if (auto rich = rtf::ReadRtf(pageText)) return FillDocument(doc, *rich);
  FillDocumentWithPlainText(doc, rtf::ReadPlainText(pageText));
}

TRichText DocumentToRichText(const QTextDocument& doc) {
  TRichText text;
  TBlockReader reader(doc);
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (auto para = reader.Read(block)) text.paragraphs.push_back(std::move(*para));
  }
  // The empty document has one empty block: the empty page.
  if (text.paragraphs.size() == 1 && text.paragraphs.front().runs.empty() &&
      text.paragraphs.front().format == TParagraphFormat{}) {
    text.paragraphs.clear();
  }
  return text;
}

std::string DocumentToRtf(const QTextDocument& doc) {
  const std::string face = doc.defaultFont().family().toStdString();
  return rtf::WriteRtf(DocumentToRichText(doc), {.defaultFontName = face});
}

}  // namespace nv::editor
