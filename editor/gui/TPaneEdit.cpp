#include "editor/gui/TPaneEdit.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QUrl>
#include <vector>

#include "editor/gui/RichTextDocument.h"
#include "editor/gui/RichTextObjects.h"

namespace nv {
namespace {

// The pictures of image files among `source`'s addresses; none when any address is no
// readable local image, so that other addresses keep their usual meaning (their text).
std::vector<QImage> DroppedPictures(const QMimeData& source) {
  std::vector<QImage> pictures;
  if (!source.hasUrls()) return pictures;
  for (const QUrl& url : source.urls()) {
    if (!url.isLocalFile()) return {};
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    pictures.push_back(std::move(image));
  }
  return pictures;
}

// The cursor's format for text: after a picture, the cursor's format is the picture's, which text
// must not take (each character would become a copy of the picture).
QTextCharFormat TextFormat(QTextCharFormat format) {
  for (const int property :
       {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
        int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality), editor::kObjectProperty})
    format.clearProperty(property);
  return format;
}

// The type under which `mime` carries RTF, as word processors offer it; empty when none.
QString RtfType(const QMimeData& mime) {
  for (const char* type : {"text/rtf", "application/rtf"})
    if (mime.hasFormat(QLatin1String(type))) return QString::fromLatin1(type);
  return {};
}

// Fills `kept` with the rich text of `mime` as far as a page keeps it: RTF read as a page is
// read, or HTML passed through the page's model. False when it holds none.
bool KeptRichText(const QMimeData& mime, QTextDocument& kept) {
  if (const QString rtf = RtfType(mime); !rtf.isEmpty()) {
    editor::FillDocumentFromPage(kept, mime.data(rtf).toStdString());
    return true;
  }
  if (!mime.hasHtml()) return false;
  QTextDocument pasted;
  pasted.setHtml(mime.html());
  editor::FillDocument(kept, editor::DocumentToRichText(pasted));
  return true;
}

QImage ClipboardPicture(const QMimeData& source) {
  if (!source.hasImage()) return {};
  return qvariant_cast<QImage>(source.imageData());
}

}  // namespace

TPaneEdit::TPaneEdit(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QTextEdit(parent), fOpenUrl(std::move(openUrl)) {
  if (!fOpenUrl) fOpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  viewport()->setMouseTracking(true);
}

bool TPaneEdit::OpensLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                           scheme == QLatin1String("mailto"));
}

bool TPaneEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasImage() || !DroppedPictures(*source).empty() || !RtfType(*source).isEmpty() ||
         QTextEdit::canInsertFromMimeData(source);
}

void TPaneEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  // A picture copied from a browser or a viewer comes with HTML that names it by an address
  // the page cannot keep: the picture itself is taken.
  if (const QImage picture = ClipboardPicture(*source); !picture.isNull()) {
    InsertPicture(picture);
    return;
  }
  if (const std::vector<QImage> pictures = DroppedPictures(*source); !pictures.empty()) {
    for (const QImage& picture : pictures) InsertPicture(picture);
    return;
  }
  setCurrentCharFormat(TextFormat(currentCharFormat()));
  // Rich text comes in as far as a page keeps it, so the pane never shows what a page drops.
  if (QTextDocument kept; KeptRichText(*source, kept)) {
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment(&kept));
    setTextCursor(cursor);
    return;
  }
  QTextEdit::insertFromMimeData(source);
}

void TPaneEdit::InsertPicture(const QImage& image) {
  double width = image.width();
  double height = image.height();
  const double room = viewport()->width() - 2 * document()->documentMargin();
  if (room > 16 && width > room) {
    height = height * room / width;
    width = room;
  }
  // The picture takes the format of the text around it, which text typed after it takes on.
  QTextCursor cursor = textCursor();
  QTextCharFormat format = TextFormat(cursor.charFormat());
  format.merge(editor::ObjectImageFormat(*document(), editor::PngPicture(image, width, height)));
  cursor.insertImage(format.toImageFormat());
  setTextCursor(cursor);
}

QUrl TPaneEdit::LinkAt(const QPoint& pos) const {
  const QString href = anchorAt(pos);
  if (href.isEmpty()) return {};
  const QUrl url(href, QUrl::StrictMode);
  return OpensLink(url) ? url : QUrl();
}

void TPaneEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
    if (const QUrl url = LinkAt(event->position().toPoint()); !url.isEmpty()) {
      fOpenUrl(url);
      event->accept();
      return;
    }
  }
  QTextEdit::mousePressEvent(event);
}

void TPaneEdit::mouseMoveEvent(QMouseEvent* event) {
  const bool overLink =
      (event->modifiers() & Qt::ControlModifier) && !LinkAt(event->position().toPoint()).isEmpty();
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
  QTextEdit::mouseMoveEvent(event);
}

bool TPaneEdit::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const QString href = anchorAt(help->pos()); !href.isEmpty()) {
      const bool opens = !LinkAt(help->pos()).isEmpty();
      QToolTip::showText(help->globalPos(),
                         opens ? tr("%1\nCtrl+click to open").arg(href)
                               : tr("%1\nNot opened from a page").arg(href),
                         viewport());
      return true;
    }
  }
  return QTextEdit::viewportEvent(event);
}

}  // namespace nv
