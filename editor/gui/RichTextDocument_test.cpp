/*
 * Checks the conversion between the rich-text model and a QTextDocument in both directions. One
 * table of model texts feeds two round trips: straight through a document and back, and through
 * RTF on the way in and out. The other tests look at one side only: either they fill a document
 * and inspect its Qt formats, or they build content with HTML, cursors or key presses and read the
 * model back. The helpers at the top build formats and paragraphs and print a failed comparison.
 * Tests share only constants, and each makes its own document, setting the default font first
 * where sizes or faces depend on it.
 */
#include "editor/gui/RichTextDocument.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QtTest>
#include <limits>
#include <string>

#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"

using nv::editor::DocumentToRichText;
using nv::editor::DocumentToRtf;
using nv::editor::FillDocument;
using nv::editor::FillDocumentFromPage;
using namespace nv::rtf;

// Lets QTest store a TRichText in a data column and QFETCH take it out again. The macro has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(TRichText)

namespace {

// Sets the face details and size and leaves the other attributes at their defaults. The size is in
// half points, so 20 is 10 points.
TCharFormat Face(std::string name, TFontFamily family, TFontPitch pitch, int charset,
                 int halfPoints) {
  TCharFormat f;
  f.fontName = std::move(name);
  f.fontFamily = family;
  f.fontPitch = pitch;
  f.charset = charset;
  f.sizeHalfPoints = halfPoints;
  return f;
}

// A run without a face name, which therefore follows the document's default font. Tests compare
// against it to see that no face was made up on the way.
const TCharFormat kPlain{};

// A 4 × 3 red picture as PNG bytes.
QByteArray RedPng4x3() {
  // The buffer writes into `png` through the pointer and must be open for writing before the image
  // is saved to it. The result is real PNG data, so a document can decode and show it.
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  return png;
}
const TCharFormat kArial =
    Face("Arial", TFontFamily::Swiss, TFontPitch::Variable, kAnsiCharset, 20);
// 17 half points are 8.5 points, so a conversion that rounded to whole points would change this
// format.
const TCharFormat kCourier =
    Face("Courier New", TFontFamily::Modern, TFontPitch::Fixed, kAnsiCharset, 17);
// The charset is part of what the text means here: "abc" in the Symbol charset is not the letters
// a, b, c. Tests use it to see that face, family and charset travel together.
const TCharFormat kSymbol =
    Face("Symbol", TFontFamily::Roman, TFontPitch::Default, kSymbolCharset, 48);

// Overwrites all four styles and the colour of the copy it was given, so whatever `f` had for them
// is lost. Leaving out the colour means the automatic colour, which is not the same as black.
TCharFormat With(TCharFormat f, bool bold, bool italic, bool underline, bool strikeOut,
                 std::optional<TColour> colour = std::nullopt) {
  f.bold = bold;
  f.italic = italic;
  f.underline = underline;
  f.strikeOut = strikeOut;
  f.colour = colour;
  return f;
}

// An empty `runs` gives an empty paragraph, which still carries its paragraph format.
TParagraph Para(std::vector<TRun> runs, TParagraphFormat format = {}) {
  return TParagraph{.format = format, .runs = std::move(runs)};
}

// Adds each run's face details to the markup for failure messages, because the markup does not
// show the face: an Arial run prints as bare text. Without these lines two texts that differ only
// in face would look the same in a failed comparison.
std::string Describe(const TRichText& text) {
  std::string out = testing::Markup(text);
  for (const TParagraph& para : text.paragraphs) {
    for (const TRun& run : para.runs) {
      out += "\n  run '" + run.format.fontName +
             "' fam=" + std::to_string(int(run.format.fontFamily)) +
             " prq=" + std::to_string(int(run.format.fontPitch)) +
             " cs=" + std::to_string(run.format.charset) +
             " fs=" + std::to_string(run.format.sizeHalfPoints);
    }
  }
  return out;
}

// A macro rather than a function because QFAIL returns from the function it stands in, and so ends
// the test itself. Both arguments are evaluated once, into copies. An argument with commas inside
// braces needs parentheses around it, or the preprocessor splits it.
#define COMPARE_TEXT(actual, expected)                                           \
  do {                                                                           \
    const TRichText a_ = (actual), e_ = (expected);                              \
    if (!(a_ == e_)) {                                                           \
      QFAIL(("got:\n" + Describe(a_) + "\nexpected:\n" + Describe(e_)).c_str()); \
    }                                                                            \
  } while (false)

// Walks every block in document order and collects its fragments, each a stretch of characters
// with one format. An empty block adds nothing, so the list's indices count pieces of text, not
// paragraphs.
QList<QTextFragment> Fragments(const QTextDocument& doc) {
  QList<QTextFragment> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) out.append(it.fragment());
  }
  return out;
}

}  // namespace

// QTest runs the private slots in the order declared and pairs a slot with the one of the same
// name plus `_data`, which fills its rows first. A new test must be declared here as a slot to be
// run.
class TRichTextDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void roundTripsModel_data();
  void roundTripsModel();
  // Reuses the same rows, so a case added to roundTripsModel_data is checked through RTF as well.
  void roundTripsThroughRtf_data() { roundTripsModel_data(); }
  void roundTripsThroughRtf();
  void showsFormattingInQt();
  void bulletsFormOneListPerSequence();
  void longBulletListsSurvive();
  void plainTextPageShowsAsText();
  void keepsUnicodeBeyondWindows1252();
  void emptyDocumentWritesEmptyRtf();
  void defaultFontRunsFollowTheDocumentFont();
  void faceChangedInPaneDropsOldFaceDetails();
  void readsFormattingMadeInQt();
  void readsRelativeSizesAsShown();
  void numberedListsStayLists();
  void pastedImagesBecomePngPictures();
  void picturesShowAtTheirSizeAndKeptGroupsSurviveEdits();
  void hiddenTextShowsGreyedInItsColour();
  void fillingIsNotUndoable();
  void typingInThePaneContinuesThePageFormat();
};

// Each row is a model text that must come back equal from a document. A row therefore has to be in
// the form that reading produces; for instance, neighbouring runs need different formats, since Qt
// joins text of equal format.
void TRichTextDocumentTest::roundTripsModel_data() {
  QTest::addColumn<TRichText>("text");
  const TColour red{255, 0, 0};
  const TColour black{0, 0, 0};
  QTest::newRow("one plain paragraph") << TRichText{{Para({{"Hello world", kPlain}})}};
  // Explicit black and automatic stand side by side because they look alike but must stay apart:
  // the first has a foreground brush, the second has none.
  QTest::newRow("styles and colours")
      << TRichText{{Para({{"bold ", With(kPlain, true, false, false, false)},
                          {"italic ", With(kPlain, false, true, false, false)},
                          {"under ", With(kPlain, false, false, true, false)},
                          {"struck ", With(kPlain, false, false, false, true)},
                          {"all red ", With(kPlain, true, true, true, true, red)},
                          {"explicit black", With(kPlain, false, false, false, false, black)},
                          {" automatic", kPlain}})}};
  QTest::newRow("faces, families, pitches, charsets, sizes") << TRichText{
      {Para({{"Arial ten ", kArial}, {"Courier eight and a half ", kCourier}, {"abc", kSymbol}}),
       Para({{"bold Arial", With(kArial, true, false, false, false)}, {" default", kPlain}})}};
  // The odd values catch truncation. A left indent of 7 twips becomes 0.35 points and -3 becomes
  // -0.15, and multiplying by 20 on the way back must give 7 and -3 again, not 6 or -2.
  QTest::newRow("alignments and indents") << TRichText{
      {Para({{"centred", kPlain}}, {.alignment = TAlignment::Centre}),
       Para({{"right", kPlain}}, {.alignment = TAlignment::Right}),
       Para({{"justified", kPlain}}, {.alignment = TAlignment::Justify, .leftIndent = 1440}),
       Para({{"hanging", kPlain}}, {.leftIndent = 720, .firstLineIndent = -360}),
       Para({{"first line in", kPlain}}, {.firstLineIndent = 567}),
       Para({{"odd twips", kPlain}}, {.leftIndent = 7, .firstLineIndent = -3})}};
  // The first-line indents -200, 0 and -100 must each survive although the text indent does not
  // show them. The 0 matters most: a list block without the kept property reads as -200, so zero
  // has to be stored too. The last item is empty and must still be a bullet.
  QTest::newRow("bullets") << TRichText{
      {Para({{"one", kPlain}}, {.leftIndent = 200, .firstLineIndent = -200, .bullet = true}),
       Para({{"two", kArial}}, {.alignment = TAlignment::Centre,
                                .leftIndent = 200,
                                .firstLineIndent = -200,
                                .bullet = true}),
       Para({{"between", kPlain}}), Para({{"no indent", kPlain}}, {.bullet = true}),
       Para({}, {.leftIndent = 400, .firstLineIndent = -100, .bullet = true})}};
  // A line break stays inside its paragraph, also as the first character of a run. The empty
  // paragraphs in the middle and at the very end must keep their number.
  QTest::newRow("line breaks, tabs and empty paragraphs") << TRichText{
      {Para({{"a\tb" + std::string(kLineBreak) + "c", kPlain},
             {std::string(kLineBreak) + "bold", With(kPlain, true, false, false, false)}}),
       Para({}), Para({}), Para({{"after the gap", kCourier}}), Para({})}};
  // A document with one empty block normally reads as a page without paragraphs. The alignment
  // makes this one different: it must come back as one paragraph, or the centring would be lost.
  QTest::newRow("only an empty line that is centred")
      << TRichText{{Para({}, {.alignment = TAlignment::Centre})}};
  TCharFormat sup = kPlain, sub = kPlain, caps = kArial, hidden = kPlain, link = kPlain;
  sup.vertical = TVerticalPosition::Superscript;
  sub.vertical = TVerticalPosition::Subscript;
  caps.smallCaps = true;
  TCharFormat allCaps = kPlain;
  allCaps.allCaps = true;
  hidden.hidden = true;
  // Hidden text is shown in a see-through colour. The plain hidden run must come back without a
  // colour and this one with its own red, so reading has to tell a greyed default from a greyed
  // colour.
  TCharFormat hiddenRed = With(kPlain, false, false, false, false, red);
  hiddenRed.hidden = true;
  TCharFormat highlight = kPlain;
  highlight.background = TColour{255, 255, 0};
  // The underline is set on the run itself, as an ordinary attribute beside the field. The whole
  // instruction, quotes included, has to come back unchanged.
  link.field = R"(HYPERLINK "https://example.com/a?b=1")";
  link.underline = true;
  TCharFormat date = kPlain;
  date.field = R"(DATE \@ "d MMMM")";
  QTest::newRow("character attributes and fields") << TRichText{{Para({{"x", kPlain},
                                                                       {"2", sup},
                                                                       {"H", kPlain},
                                                                       {"2", sub},
                                                                       {"small", caps},
                                                                       {"all", allCaps},
                                                                       {"secret", hidden},
                                                                       {"red secret", hiddenRed},
                                                                       {"marked", highlight},
                                                                       {"site", link},
                                                                       {" ", kPlain},
                                                                       {"22 December", date}})}};
  // "two" must go on with the decimal list of "one" although the lettered item of level 1 stands
  // between them. The "o" glyph and the levels are kept apart from the indents, as "IV" shows: it
  // is numbered with no indent at all.
  QTest::newRow("lists with levels, glyphs and numbers") << TRichText{
      {Para({{"top", kPlain}}, {.leftIndent = 720, .firstLineIndent = -360, .bullet = true}),
       Para({{"sub", kPlain}}, {.leftIndent = 1440,
                                .firstLineIndent = -360,
                                .bullet = true,
                                .listLevel = 1,
                                .bulletGlyph = "o"}),
       Para({{"one", kPlain}},
            {.leftIndent = 720, .firstLineIndent = -360, .numbering = TNumbering::Decimal}),
       Para({{"a", kPlain}}, {.leftIndent = 1440,
                              .firstLineIndent = -360,
                              .numbering = TNumbering::LowerLetter,
                              .listLevel = 1}),
       Para({{"two", kPlain}},
            {.leftIndent = 720, .firstLineIndent = -360, .numbering = TNumbering::Decimal}),
       Para({{"IV", kPlain}}, {.numbering = TNumbering::UpperRoman})}};
  const TParagraphFormat cell{.inTable = true};
  // Builds the last paragraph of a cell. Giving edges also ends the row, so only a row's last cell
  // gets them; they are the right edges of the row's cells in twips, one for each cell. Empty text
  // gives a paragraph without runs, the form of an empty cell.
  const auto cellEnd = [&](std::string text, std::vector<int> rowEdges = {}) {
    TParagraph para = text.empty() ? Para({}, cell) : Para({{std::move(text), kPlain}}, cell);
    para.tableEnd.cell = true;
    para.tableEnd.row = !rowEdges.empty();
    para.tableEnd.cellEdges = std::move(rowEdges);
    return para;
  };
  // Both rows have the edges 1500 and 4500, so two columns of 1500 and 3000 twips. The second cell
  // of the first row holds two paragraphs, of which only "b2" ends the cell, and the last cell is
  // empty.
  QTest::newRow("a table between paragraphs")
      << TRichText{{Para({{"before", kPlain}}), cellEnd("a"), Para({{"b1", kPlain}}, cell),
                    cellEnd("b2", {1500, 4500}), cellEnd("c"), cellEnd("", {1500, 4500}),
                    Para({{"after", kPlain}})}};
  // The rows differ in both number of cells and widths: one cell ending at 1000, then two ending
  // at 2000 and 3000. Qt's column widths belong to the whole table, so these edges survive only if
  // they are kept for each row.
  QTest::newRow("a table alone, rows of their own widths")
      << TRichText{{cellEnd("x", {1000}), cellEnd("y"), cellEnd("z", {2000, 3000})}};
  const QByteArray png = RedPng4x3();
  const auto object = [](TObject o) { return std::make_shared<const TObject>(std::move(o)); };
  // A picture run has empty text and carries its content in the object. The goal size is in twips,
  // before scaling: 600 at 50 % shows as 300, but both numbers must come back as they were.
  TRun picture{{},
               kPlain,
               object({.kind = "pict",
                       .picture = TPicture{.format = TPictureFormat::Png,
                                           .data = png.toStdString(),
                                           .pixelWidth = 4,
                                           .pixelHeight = 3,
                                           .goalWidth = 600,
                                           .goalHeight = 450,
                                           .scaleX = 50}})};
  TRun metafile{
      {},
      kPlain,
      object({.rtf = "{\\pict\\wmetafile8\\picw2540\\pich1270 0100}",
              .kind = "pict",
              .picture = TPicture{
                  .format = TPictureFormat::Other, .pixelWidth = 2540, .pixelHeight = 1270}})};
  TRun footnote{{}, kArial, object({.rtf = "{\\*\\footnote note}", .kind = "footnote"})};
  // The same footnote stands twice in a row. Qt joins neighbouring characters of equal format into
  // one fragment, so reading must still give one run for each image character. The second
  // paragraph holds nothing but a picture.
  QTest::newRow("pictures and kept objects")
      << TRichText{{Para({{"a", kPlain}, picture, {"b", kPlain}, metafile, footnote, footnote}),
                    Para({picture})}};
  QTest::newRow("characters beyond Windows-1252") << TRichText{{Para(
      {{"\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe2\x98\x83 \xe6\x97\xa5\xe6\x9c\xac", kArial},
       {" \xf0\x9f\x98\x80\xf0\x9d\x84\x9e \xe2\x82\xac\xc3\xa9", kPlain}})}};
}

// Compares without normalizing anything, so a failure means that filling or reading changed the
// text itself, with RTF not involved.
void TRichTextDocumentTest::roundTripsModel() {
  QFETCH(TRichText, text);
  QTextDocument doc;
  FillDocument(doc, text);
  COMPARE_TEXT(DocumentToRichText(doc), text);
}

// Text without a face of its own is written in the pane's default face, which other readers
// then show (an empty face name they show as a face of its own).
void TRichTextDocumentTest::roundTripsThroughRtf() {
  // The longer way: the row is written as RTF, ended with CR LF as a page's lines are, filled into
  // a document, written again and read.
  QFETCH(TRichText, text);
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 12));
  FillDocumentFromPage(doc, WriteRtf(text) + "\r\n");
  const std::string rtf = DocumentToRtf(doc);
  const std::optional<TRichText> back = ReadRtf(rtf);
  QVERIFY(back.has_value());
  TRichText expected = text;
  for (TParagraph& para : expected.paragraphs) {
    for (TRun& run : para.runs) {
      // The expected text gets the pane's face where it had none, but keeps its size: the 12
      // points of the default font must not replace a size that came with the page.
      if (run.format.fontName.empty()) run.format.fontName = "DejaVu Sans";
    }
  }
  COMPARE_TEXT(*back, testing::Normalized(expected));
}

void TRichTextDocumentTest::showsFormattingInQt() {
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 11));
  // One paragraph with every style and one bullet, with numbers that are easy to follow: twenty
  // twips make a point, so the indents 300 and -100 become 15 and -5, and 17 half points become
  // 8.5 points.
  FillDocument(
      doc,
      TRichText{
          {Para({{"x", With(kCourier, true, true, true, true, TColour{0x12, 0x34, 0x56})}},
                {.alignment = TAlignment::Right, .leftIndent = 300, .firstLineIndent = -100}),
           Para({{"y", kPlain}}, {.leftIndent = 200, .firstLineIndent = -200, .bullet = true})}});
  QCOMPARE(doc.blockCount(), 2);
  const QTextBlock first = doc.begin();
  // The mask leaves out the vertical and other bits that an alignment value can hold.
  QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  QCOMPARE(first.blockFormat().leftMargin(), 15.0);
  QCOMPARE(first.blockFormat().textIndent(), -5.0);
  const QTextCharFormat x = first.begin().fragment().charFormat();
  QCOMPARE(x.font().families().value(0), QString("Courier New"));
  QCOMPARE(x.fontPointSize(), 8.5);
  QCOMPARE(x.fontWeight(), int(QFont::Bold));
  QVERIFY(x.fontItalic() && x.fontUnderline() && x.fontStrikeOut());
  QCOMPARE(x.foreground().color(), QColor(0x12, 0x34, 0x56));
  QVERIFY(x.fontFixedPitch());

  const QTextBlock second = first.next();
  QVERIFY(second.textList() != nullptr);
  QCOMPARE(second.textList()->format().style(), QTextListFormat::ListDisc);
  // The bullet hangs left of text that starts at the margin on every line.
  QCOMPARE(second.blockFormat().leftMargin(), 10.0);
  // The model's -200 does not appear as a text indent, which would pull the first line's text out
  // to the left of the lines below it. The 200 twips of left indent are the 10 points of margin.
  QCOMPARE(second.blockFormat().textIndent(), 0.0);
  // The list adds no indentation of its own, since that would come on top of the left margin and
  // be read back as a larger indent.
  QCOMPARE(second.textList()->format().indent(), 0);
}

void TRichTextDocumentTest::bulletsFormOneListPerSequence() {
  const TParagraphFormat bullet{.leftIndent = 200, .firstLineIndent = -200, .bullet = true};
  QTextDocument doc;
  // Two bullets, a plain paragraph, and a third bullet. The plain paragraph ends the list, so "d"
  // must start another one; the comparisons are on list pointers, since equal formats would not
  // show that two blocks share a list.
  FillDocument(doc, TRichText{{Para({{"a", kPlain}}, bullet), Para({{"b", kPlain}}, bullet),
                               Para({{"c", kPlain}}), Para({{"d", kPlain}}, bullet)}});
  QTextBlock b = doc.begin();
  QTextList* first = b.textList();
  QVERIFY(first != nullptr);
  b = b.next();
  QCOMPARE(b.textList(), first);
  b = b.next();
  QVERIFY(b.textList() == nullptr);
  b = b.next();
  QVERIFY(b.textList() != nullptr && b.textList() != first);
  QCOMPARE(first->count(), 2);
}

// A page that is one long list (a pasted log, a checklist): every paragraph stays a bullet
// with its own text, however the document groups the blocks into lists.
void TRichTextDocumentTest::longBulletListsSurvive() {
  const TParagraphFormat bullet{.leftIndent = 200, .firstLineIndent = -200, .bullet = true};
  TRichText text;
  for (int i = 0; i < 2000; ++i)
    text.paragraphs.push_back(Para({{"entry " + std::to_string(i), kArial}}, bullet));
  text.paragraphs.push_back(Para({{"after", kArial}}));
  QTextDocument doc;
  FillDocument(doc, text);
  QCOMPARE(doc.blockCount(), 2001);
  // Only the last block has no successor, so this one comparison demands a list for the 2000
  // entries and none for "after".
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    QCOMPARE(b.textList() != nullptr, b.next().isValid());
  COMPARE_TEXT(DocumentToRichText(doc), text);
}

void TRichTextDocumentTest::plainTextPageShowsAsText() {
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;
  };
  // The first case needs Windows-1252: byte E9 is é and 80 is the euro sign, and neither is valid
  // UTF-8 where it stands. The second is valid UTF-8 and is read as such. The third begins almost
  // like RTF but must show its braces. A final line end adds no empty line.
  const Case cases[] = {
      {"Windows-1252 lines", "First line\r\nSecond\tline\r\ncaf\xe9 \x80\r\n",
       QString::fromUtf8("First line\nSecond\tline\ncaf\xc3\xa9 \xe2\x82\xac")},
      {"UTF-8 without a final line end", "\xce\xa9 one\ntwo",
       QString::fromUtf8("\xce\xa9 one\ntwo")},
      {"braces that are not RTF", "{\\rtx not rtf}\r\n", QString("{\\rtx not rtf}")},
  };
  QFont paneFont;
  paneFont.setPointSizeF(11);
  for (const Case& c : cases) {
    QTextDocument doc;
    doc.setDefaultFont(paneFont);
    FillDocumentFromPage(doc, c.bytes);
    QVERIFY2(doc.toPlainText() == c.shown, c.name);
    // Plain text has no formatting of its own: it comes back as runs in the pane's font.
    for (const TParagraph& para : DocumentToRichText(doc).paragraphs) {
      for (const TRun& run : para.runs) {
        QVERIFY2(run.format.fontName.empty() && !run.format.bold, c.name);
        // 11 points are 22 half points. The size comes from the pane's font, as for typed text,
        // and not from RTF's default.
        QVERIFY2(run.format.sizeHalfPoints == 22, c.name);
      }
    }
  }
}

void TRichTextDocumentTest::keepsUnicodeBeyondWindows1252() {
  // Greek, a snowman, CJK, and two characters outside the BMP (surrogate pairs in QString).
  const QString typed =
      QString::fromUtf8("\xce\xa9 \xe2\x98\x83 \xe6\x97\xa5 \xf0\x9f\x98\x80\xf0\x9d\x84\x9e");
  QTextDocument doc;
  QTextCursor(&doc).insertText(typed);
  const std::string rtf = DocumentToRtf(doc);
  // The RTF must be pure ASCII, so characters beyond it have to be written as escapes rather than
  // as raw bytes.
  for (unsigned char c : rtf) QVERIFY(c < 0x80);
  QTextDocument shown;
  FillDocumentFromPage(shown, rtf);
  QCOMPARE(shown.toPlainText(), typed);
  // Counts UTF-16 units: three characters and three spaces make 6, and the two outside the BMP
  // take two each, so 10.
  QCOMPARE(shown.toPlainText().size(), typed.size());
}

void TRichTextDocumentTest::emptyDocumentWritesEmptyRtf() {
  QTextDocument doc;
  const std::string rtf = DocumentToRtf(doc);
  QVERIFY(IsRtf(rtf));
  QCOMPARE(rtf.back(), '}');
  const std::optional<TRichText> back = ReadRtf(rtf);
  QVERIFY(back.has_value());
  QVERIFY(back->paragraphs.empty());

  QTextDocument filled;
  // Filled first so that the empty page has something to remove: filling with no paragraphs must
  // clear the document, not leave it as it was.
  FillDocument(filled, TRichText{{Para({{"old content", kArial}})}});
  FillDocumentFromPage(filled, rtf);
  QVERIFY(filled.isEmpty());
  QVERIFY(DocumentToRichText(filled).paragraphs.empty());
}

void TRichTextDocumentTest::defaultFontRunsFollowTheDocumentFont() {
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Serif", 13));
  FillDocument(doc, TRichText{{Para({{"default ", kPlain}, {"own", kArial}})}});
  const QList<QTextFragment> fragments = Fragments(doc);
  QCOMPARE(fragments.size(), 2);
  const QTextCharFormat plain = fragments[0].charFormat();
  // Checks the property itself rather than the resolved font. If filling had written the current
  // default face into the run, the change of default font below would not reach it.
  QVERIFY(!plain.hasProperty(QTextFormat::FontFamilies));
  doc.setDefaultFont(QFont("Liberation Mono", 13));
  QCOMPARE(plain.font().resolve(doc.defaultFont()).family(), QString("Liberation Mono"));

  // Text typed without a format of its own takes the default font's face and size.
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(" typed", QTextCharFormat());
  const TRichText back = DocumentToRichText(doc);
  QCOMPARE(back.paragraphs.size(), size_t{1});
  const std::vector<TRun>& runs = back.paragraphs[0].runs;
  QCOMPARE(runs.size(), size_t{3});
  // The page's run keeps its own size although the default font is 13 points, while the typed run,
  // which has no size, reads as 26 half points.
  QCOMPARE(runs[0].format, kPlain);
  QCOMPARE(runs[1].format, kArial);
  QCOMPARE(runs[2].text, std::string(" typed"));
  QVERIFY(runs[2].format.fontName.empty());
  QCOMPARE(runs[2].format.sizeHalfPoints, 26);
}

void TRichTextDocumentTest::faceChangedInPaneDropsOldFaceDetails() {
  QTextDocument doc;
  FillDocument(doc, TRichText{{Para({{"abc", kSymbol}})}});
  QTextCursor cursor(&doc);
  cursor.select(QTextCursor::Document);
  // Holds nothing but the new families, so merging it leaves the size and the kept family, pitch
  // and charset in place. Reading has to notice that those details belonged to another face and
  // drop them, while the size of 48 stays.
  QTextCharFormat face;
  face.setFontFamilies({QString("DejaVu Sans")});
  cursor.mergeCharFormat(face);
  const TRichText back = DocumentToRichText(doc);
  const TCharFormat& f = back.paragraphs.at(0).runs.at(0).format;
  QCOMPARE(f.fontName, std::string("DejaVu Sans"));
  QCOMPARE(f.charset, kAnsiCharset);  // the Symbol charset would garble the text written for it
  QCOMPARE(f.fontFamily, TFontFamily::Nil);
  QCOMPARE(f.fontPitch, TFontPitch::Default);
  QCOMPARE(f.sizeHalfPoints, 48);
}

void TRichTextDocumentTest::readsFormattingMadeInQt() {
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 12));
  doc.setHtml(
      "<p align=center><b>bold</b> <span style='color:#ff0000'>red</span>"
      " <span style='font-family:Arial; font-size:16px'>px</span></p>"
      "<ul><li>item</li></ul>");
  const TRichText back = DocumentToRichText(doc);
  // The list item's 800 twips are one list indent of 40, Qt's default indent width, read as
  // points. The -200 is the value for a list block that has no kept first-line indent.
  QCOMPARE(testing::Markup(back),
           std::string("[C]<b>bold</> <#ff0000>red</> px\n[* li=800 fi=-200]item"));
  const TCharFormat& px = back.paragraphs.at(0).runs.back().format;
  QCOMPARE(px.fontName, std::string("Arial"));
  QCOMPARE(px.sizeHalfPoints, 24);  // 16 pixels at 96 per inch
}

// Pasted numbered lists stay numbered lists, their numbers no part of the text.
void TRichTextDocumentTest::numberedListsStayLists() {
  QTextDocument doc;
  doc.setHtml(
      "<ol><li><b>one</b></li><li>two</li></ol><ol type=a><li>x</li></ol>"
      "<ul><li>dot</li></ul>");
  // The cursor ends up inside the "dot" item. Inserting a block with an empty block format leaves
  // that list, because membership is part of the block format; createList then puts the new empty
  // block in a list of its own.
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  cursor.insertBlock(QTextBlockFormat());
  QTextListFormat roman;
  roman.setStyle(QTextListFormat::ListUpperRoman);
  cursor.createList(roman);  // an empty item
  const TRichText back = DocumentToRichText(doc);
  QCOMPARE(testing::Markup(back),
           std::string("[1 li=800 fi=-200]<b>one</>\n[1 li=800 fi=-200]two\n"
                       "[a li=800 fi=-200]x\n[* li=800 fi=-200]dot\n[I li=800 fi=-200]"));
  // Stable from then on (with the pane's face written for text without one).
  QTextDocument again;
  FillDocumentFromPage(again, DocumentToRtf(doc));
  QCOMPARE(testing::Markup(DocumentToRichText(again)), testing::Markup(back));
}

// Pasted HTML gives headings and <font size> a size relative to the document's font, which the
// pane shows scaled; the page keeps the size shown.
void TRichTextDocumentTest::readsRelativeSizesAsShown() {
  const struct {
    const char* html;
    // Twice the point size shown: h1 doubles the 10 points to 20, hence 40, and size 1 scales them
    // by 0.7 to 7, hence 14.
    int halfPoints;  // at a default font of 10 points
  } cases[] = {
      {"<h1>x</h1>", 40},
      {"<h3>x</h3>", 24},
      {"<p><font size=5>x</font></p>", 30},
      {"<p><font size=1>x</font></p>", 14},
      {"<p><span style='font-size:large'>x</span></p>", 24},
      {"<p><span style='font-size:small'>x</span></p>", 16},
      {"<p>x</p>", 20},
  };
  for (const auto& c : cases) {
    QTextDocument doc;
    doc.setDefaultFont(QFont("DejaVu Sans", 10));
    doc.setHtml(QString::fromLatin1(c.html));
    const TRichText back = DocumentToRichText(doc);
    QVERIFY2(back.paragraphs.size() == 1 && back.paragraphs[0].runs.size() == 1, c.html);
    QVERIFY2(back.paragraphs[0].runs[0].format.sizeHalfPoints == c.halfPoints, c.html);
  }
  // Beyond the HTML sizes: the largest.
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 10));
  QTextCharFormat huge;
  // An adjustment far outside the HTML range must be held to the largest step, 2.4 times the 10
  // points, so 24 points or 48 half points. The extreme value also shows that the lookup does not
  // overflow.
  huge.setProperty(QTextFormat::FontSizeAdjustment, std::numeric_limits<int>::max());
  QTextCursor(&doc).insertText("x", huge);
  QCOMPARE(DocumentToRichText(doc).paragraphs.at(0).runs.at(0).format.sizeHalfPoints, 48);
}

void TRichTextDocumentTest::pastedImagesBecomePngPictures() {
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 12));
  doc.addResource(QTextDocument::ImageResource, QUrl("img"), QImage(4, 4, QImage::Format_RGB32));
  QTextCursor cursor(&doc);
  cursor.insertText("before");
  QTextImageFormat image;
  image.setName("img");
  cursor.insertImage(image);
  cursor.insertText("after");
  const TRichText back = DocumentToRichText(doc);
  // 4 pixels at 96 to the inch are 4 × 1440 / 96 = 60 twips. The image format has no size of its
  // own, so the size comes from the image.
  QCOMPARE(testing::Markup(back), std::string("before{png 60x60}after"));
  const TPicture& picture = *back.paragraphs.at(0).runs.at(1).object->picture;
  QCOMPARE(picture.pixelWidth, 4);
  QVERIFY(picture.data.starts_with("\x89PNG"));
  QCOMPARE(QImage::fromData(reinterpret_cast<const uchar*>(picture.data.data()),
                            static_cast<int>(picture.data.size()))
               .size(),
           QSize(4, 4));
}

// Pictures show at their stored size and scaling, a metafile as a placeholder of its size;
// what the pane cannot show is written back byte for byte after edits elsewhere in the page.
void TRichTextDocumentTest::picturesShowAtTheirSizeAndKeptGroupsSurviveEdits() {
  const QByteArray png = RedPng4x3();
  const std::string kept[] = {
      R"({\pict\wmetafile8\picw2540\pich1270 0100090000})",
      R"({\*\footnote\pard\plain{\super\chftn} caf\'e9 {\b note}})",
      R"({\*\annotation\pard comment})",
      R"({\header\pard head\par})",
      R"({\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt\pard in a box\par}}})",
      R"({\*\unknownthing x{y}})",
      R"({\field{\*\fldinst PAGE}})",
  };
  // The first two kept groups stand in the first paragraph, the PNG in the second and the other
  // five in the third. Their order here is the order in which they are looked for at the end.
  std::string page = "{\\rtf1\\ansi\\pard first " + kept[0] + " one" + kept[1] +
                     "\\par\\pard second {\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450"
                     "\\picscalex50 " +
                     png.toHex().toStdString() + "} two\\par\\pard third";
  for (size_t i = 2; i < std::size(kept); ++i) page += kept[i] + " w" + std::to_string(i);
  page += "\\par}";
  QTextDocument doc;
  doc.setDefaultFont(QFont("DejaVu Sans", 12));
  FillDocumentFromPage(doc, page);

  QList<QTextImageFormat> images;
  for (const QTextFragment& fragment : Fragments(doc)) {
    if (fragment.charFormat().isImageFormat()) images.append(fragment.charFormat().toImageFormat());
  }
  // The seven kept groups and the PNG. Index 0 is the metafile, 1 the footnote and 2 the PNG.
  QCOMPARE(images.size(), 8);
  QCOMPARE(images[0].width(), 96.0);  // 1 inch of metafile, 25.4 mm, at 96 pixels per inch
  QCOMPARE(images[0].height(), 48.0);
  QCOMPARE(
      doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().size(),
      QSize(96, 48));
  QCOMPARE(images[2].width(), 20.0);  // 600 twips at 50 %
  QCOMPARE(images[2].height(), 30.0);

  // Edits around and between the kept groups, none of them touched.
  QTextCursor cursor(&doc);
  // A new cursor stands at the start, so this goes before "first". The later steps replace the
  // word "second " by selecting it, then append text and a new paragraph at the end, so each
  // paragraph of the page is changed around its kept groups.
  cursor.insertText("new ");
  cursor.movePosition(QTextCursor::NextBlock);
  cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
  cursor.insertText("2nd ");
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(" end");
  cursor.insertBlock();
  cursor.insertText("added");
  const std::string written = DocumentToRtf(doc);
  // Each search starts behind the group found before it, so the groups must be there byte for byte
  // and also in their old order.
  size_t from = 0;
  for (const std::string& group : kept) {
    const size_t at = written.find(group, from);
    QVERIFY2(at != std::string::npos, (group + " lost from " + written).c_str());
    from = at + group.size();
  }
  const std::optional<TRichText> back = ReadRtf(written);
  QVERIFY(back.has_value());
  QCOMPARE(QString::fromStdString(testing::Markup(*back)),
           QString("new first {pict} one{footnote}\n2nd {png 300x450} two\nthird{annotation} "
                   "w2{header} w3{shp} w4{unknownthing} w5{field} w6 end\nadded"));
}

// Hidden text stays in view, greyed (seen through), so that it can be found and edited.
void TRichTextDocumentTest::hiddenTextShowsGreyedInItsColour() {
  QTextDocument doc;
  FillDocumentFromPage(doc,
                       R"({\rtf1\ansi{\colortbl;\red200\green0\blue0;}a{\v b}{\v\cf1 c}\par})");
  const QList<QTextFragment> fragments = Fragments(doc);
  QCOMPARE(fragments.size(), 3);
  QCOMPARE(doc.toPlainText(), QString("abc"));
  const QColor plain = fragments[0].charFormat().foreground().color();
  const QColor hidden = fragments[1].charFormat().foreground().color();
  const QColor hiddenRed = fragments[2].charFormat().foreground().color();
  // Visible text may have no foreground brush at all, and the colour of such a brush says nothing,
  // so either form is accepted.
  QVERIFY(plain.alpha() == 255 || fragments[0].charFormat().foreground().style() == Qt::NoBrush);
  QVERIFY(hidden.alpha() < 255 && hidden.alpha() > 0);
  // rgb() leaves out the alpha, so this compares the colour alone: the red shines through and only
  // its opacity is lowered.
  QCOMPARE(hiddenRed.rgb(), QColor(200, 0, 0).rgb());
  QVERIFY(hiddenRed.alpha() < 255);
  // The greying is for display only. Reading must give `b` no colour and `c` its full c80000,
  // which is 200, 0, 0.
  QCOMPARE(QString::fromStdString(testing::Markup(DocumentToRichText(doc))),
           QString("a<v>b</><#c80000,v>c</>"));
}

void TRichTextDocumentTest::fillingIsNotUndoable() {
  QTextDocument doc;
  QTextCursor(&doc).insertText("typed");
  QVERIFY(doc.isUndoAvailable());
  FillDocument(doc, TRichText{{Para({{"page", kPlain}})}});
  QVERIFY(!doc.isUndoAvailable());
  // The undo history must be emptied without leaving undo switched off, so that later edits in the
  // pane can still be undone.
  QVERIFY(doc.isUndoRedoEnabled());
  QVERIFY(!doc.isModified());
  QCOMPARE(doc.toPlainText(), QString("page"));
}

void TRichTextDocumentTest::typingInThePaneContinuesThePageFormat() {
  QTextEdit pane;
  const TCharFormat boldArial = With(kArial, true, false, false, false);
  // The middle paragraph has no run that could hold a format. Text typed there is expected to take
  // the bold Arial of the paragraph before it, so filling must give the empty block that format.
  FillDocument(*pane.document(),
               TRichText{{Para({{"first", boldArial}}), Para({}), Para({{"third", kCourier}})}});
  QTextCursor cursor(pane.document());
  cursor.movePosition(QTextCursor::NextBlock);  // the empty line
  pane.setTextCursor(cursor);
  QTest::keyClicks(&pane, "gap");
  // Text typed at the start of a block has nothing before it in the block, and must take the
  // format of the text that follows, not the bold Arial above.
  cursor.movePosition(QTextCursor::NextBlock);  // the start of "third"
  pane.setTextCursor(cursor);
  QTest::keyClicks(&pane, "3");
  COMPARE_TEXT(DocumentToRichText(*pane.document()),
               (TRichText{{Para({{"first", boldArial}}), Para({{"gap", boldArial}}),
                           Para({{"3third", kCourier}})}}));
}

// Supplies main() and the application object, which the QTextEdit and the fonts need. The moc file
// has to be included after the class, because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TRichTextDocumentTest)
#include "RichTextDocument_test.moc"
