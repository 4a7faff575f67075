/*
 * Drives a real pane through the clipboard, sent drag events and simulated keys and clicks, then
 * checks what the pane holds. Pictures are judged by the page's stored form: the document is
 * written out as RTF, read back, and its pictures are compared with the source images. Link tests
 * hand the pane a callback that records addresses, so no browser starts. The pane is rebuilt
 * before each test with the caret in the middle of a short text, and tests rely on that starting
 * state.
 */
#include "editor/gui/TPaneEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <vector>

#include "editor/gui/RichTextDocument.h"
#include "editor/rtf/RtfReader.h"

using namespace nv;

namespace {

// Neighbouring pixels differ in red along a row and in green down a column, so a shifted, flipped
// or mixed-up image fails a pixel comparison. Pixel (2, 3) is red 14, green 15, blue 90.
QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, 90));
  return image;
}

// The pictures of the pane's content as the page stores them, read back from its RTF.
std::vector<rtf::TPicture> StoredPictures(const QTextEdit& pane) {
  // RTF that cannot be read back gives an empty list, so a failed round trip shows up as a wrong
  // picture count.
  const auto page = rtf::ReadRtf(editor::DocumentToRtf(*pane.document()));
  std::vector<rtf::TPicture> pictures;
  if (!page) return pictures;
  for (const rtf::TParagraph& para : page->paragraphs)
    for (const rtf::TRun& run : para.runs)
      if (run.object && run.object->picture) pictures.push_back(*run.object->picture);
  return pictures;
}

// The image format is detected from the bytes themselves; undecodable data gives a null image,
// which equals none of the expected ones.
QImage Decoded(const rtf::TPicture& picture) {
  return QImage::fromData(reinterpret_cast<const uchar*>(picture.data.data()),
                          static_cast<int>(picture.data.size()));
}

}  // namespace

class TPaneEditTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TPaneEdit> fPane;
  // Addresses the pane asked to open since `init`, in order.
  std::vector<QUrl> fOpened;

  // The clipboard takes ownership of `data`, so callers allocate it with new and do not delete it.
  void Paste(QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    fPane->paste();
  }

 private slots:
  void init() {
    fOpened.clear();
    fPane = std::make_unique<TPaneEdit>([this](const QUrl& url) { fOpened.push_back(url); });
    fPane->resize(400, 300);
    fPane->show();
    // The pane must be on screen first: cursor rectangles and the viewport's width, used by the
    // tests, come from its final layout.
    QVERIFY(QTest::qWaitForWindowExposed(fPane.get()));
    fPane->setPlainText(QStringLiteral("before after"));
    QTextCursor cursor = fPane->textCursor();
    // Position 7 lies just after "before " (six letters and a space), so inserted content lands
    // ahead of "after".
    cursor.setPosition(7);
    fPane->setTextCursor(cursor);
  }
  void cleanup() { fPane.reset(); }

  void PastedImageBecomesAPngPictureAtItsPlace() {
    const QImage image = Gradient(30, 20);
    auto* data = new QMimeData;
    data->setImageData(image);
    // A browser's copy of a picture: the picture, and HTML that names it by its web address.
    data->setHtml(QStringLiteral("<img src=\"https://example.com/x.png\">"));
    Paste(data);
    const auto pictures = StoredPictures(*fPane);
    QCOMPARE(pictures.size(), size_t{1});
    QCOMPARE(pictures[0].format, rtf::TPictureFormat::Png);
    QVERIFY(pictures[0].data.starts_with("\x89PNG"));
    QCOMPARE(Decoded(pictures[0]), image);
    // Stored sizes count 15 units to a pixel, so 30 by 20 pixels must give 450 by 300.
    QCOMPARE(pictures[0].ShownWidth(), 30 * 15);
    QCOMPARE(pictures[0].ShownHeight(), 20 * 15);
    // An inline object takes up one character of the text, U+FFFC.
    QCOMPARE(fPane->toPlainText(), QStringLiteral("before \uFFFCafter"));
  }

  void TextTypedAfterAPastedPictureKeepsTheFormatAroundIt() {
    fPane->clear();
    QTextCharFormat big;
    big.setFontPointSize(20);
    big.setFontWeight(QFont::Bold);
    fPane->textCursor().insertText(QStringLiteral("big"), big);
    auto* data = new QMimeData;
    data->setImageData(Gradient(10, 10));
    Paste(data);
    QTest::keyClicks(fPane.get(), QStringLiteral("xyz"));
    QCOMPARE(fPane->toPlainText(), QStringLiteral("big\uFFFCxyz"));
    QTextCursor last(fPane->document());
    // At the end of the text the cursor reports the format of the character before it, here the
    // typed "z".
    last.movePosition(QTextCursor::End);
    QCOMPARE(last.charFormat().fontPointSize(), 20.0);
    QCOMPARE(last.charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(!last.charFormat().isImageFormat());
  }

  void WideImageIsShownAtThePanesWidth() {
    auto* data = new QMimeData;
    data->setImageData(Gradient(2000, 500));
    Paste(data);
    const auto pictures = StoredPictures(*fPane);
    QCOMPARE(pictures.size(), size_t{1});
    QCOMPARE(pictures[0].pixelWidth, 2000);  // the picture itself is whole
    const double shownWidth = pictures[0].ShownWidth() / 15.0;
    QVERIFY(shownWidth <= fPane->viewport()->width());
    QVERIFY(shownWidth > fPane->viewport()->width() / 2);
    // The source is 4 to 1, so four times the height must match the width; the slack of 60 units
    // allows for rounding.
    QVERIFY(qAbs(pictures[0].ShownHeight() * 4 - pictures[0].ShownWidth()) <= 15 * 4);
  }

  void ImageFilesBecomePngPicturesOtherFilesTheirAddresses() {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(Gradient(16, 12).save(jpeg, "JPEG"));
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    QVERIFY(Gradient(5, 4).save(png, "PNG"));
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(jpeg), QUrl::fromLocalFile(png)});
    Paste(files);
    const auto pictures = StoredPictures(*fPane);
    QCOMPARE(pictures.size(), size_t{2});
    // JPEG loses detail, so only the first picture's size is compared; the PNG file must come back
    // pixel for pixel.
    QCOMPARE(pictures[0].format, rtf::TPictureFormat::Png);  // a JPEG file too
    QCOMPARE(Decoded(pictures[0]).size(), QSize(16, 12));
    QCOMPARE(Decoded(pictures[1]), Gradient(5, 4));

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // The file is created empty: it exists but holds no readable image, so its address goes in as
    // text.
    QFile(text).open(QIODevice::WriteOnly);
    auto* other = new QMimeData;
    other->setUrls({QUrl::fromLocalFile(text)});
    Paste(other);
    QCOMPARE(StoredPictures(*fPane).size(), size_t{2});
    QVERIFY(fPane->toPlainText().contains(QStringLiteral("notes.txt")));
    // Text after a picture is text, in the format around the picture.
    QTest::keyClicks(fPane.get(), QStringLiteral("xyz"));
    QCOMPARE(StoredPictures(*fPane).size(), size_t{2});
    QVERIFY(fPane->toPlainText().contains(QStringLiteral("notes.txtxyz")));
  }

  void DroppedImageBecomesAPicture() {
    // The events only borrow `data`, so unlike in `Paste` it can live on the stack.
    QMimeData data;
    data.setImageData(Gradient(8, 8));
    const QPoint at = fPane->cursorRect().center();
    // The pane must accept the drag before the drop is sent, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fPane->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fPane->viewport(), &drop);
    QCOMPARE(StoredPictures(*fPane).size(), size_t{1});
  }

  void CtrlClickOpensWebAndMailLinksOnly_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.com/a?b=1" << true;
    QTest::newRow("http") << "http://example.com/" << true;
    QTest::newRow("mailto") << "mailto:someone@example.com" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("program scheme") << "javascript:alert(1)" << false;
    QTest::newRow("no scheme") << "notes/a.txt" << false;
    QTest::newRow("bookmark") << "#part2" << false;
  }
  void CtrlClickOpensWebAndMailLinksOnly() {
    QFETCH(QString, href);
    QFETCH(bool, opens);
    fPane->clear();
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(href);
    fPane->textCursor().insertText(QStringLiteral("a linked word here"), link);
    QTextCursor inside(fPane->document());
    // Position 5 is inside "linked", and two pixels to the right puts the mouse over a letter
    // instead of on the boundary between two.
    inside.setPosition(5);
    const QPoint at = fPane->cursorRect(inside).center() + QPoint(2, 0);

    // The help event is sent directly, which avoids waiting for the hover delay.
    QHelpEvent tip(QEvent::ToolTip, at, fPane->viewport()->mapToGlobal(at));
    QApplication::sendEvent(fPane->viewport(), &tip);
    QVERIFY(QToolTip::text().startsWith(href));
    QCOMPARE(QToolTip::text().contains(QStringLiteral("Ctrl+click")), opens);
    QToolTip::hideText();

    QTest::mouseClick(fPane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(fOpened.empty());  // a plain click places the cursor
    QTest::mouseClick(fPane->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(fOpened.size(), size_t{opens ? 1u : 0u});
    if (opens) QCOMPARE(fOpened[0], QUrl(href));
  }
};

QTEST_MAIN(TPaneEditTest)
#include "TPaneEdit_test.moc"
