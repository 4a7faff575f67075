// The page pane's text control: a QTextEdit that takes pictures and opens links.
//
// Rich text pasted or dropped into the pane comes in as far as a page keeps it: RTF read as a
// page is read, HTML through the page's model.
// A picture pasted or dropped into the pane (an image on the clipboard, or image files dropped
// or pasted as files) becomes a PNG picture of the page at its own size, scaled down to the
// pane's width when it is wider. Ctrl+click on a link opens its address through `openUrl` when
// the address is a web or mail address (http, https, mailto); a page comes from outside, so
// other schemes (file, programs' own) are not opened from it. A link's tool tip says so.
#pragma once

#include <QTextEdit>
#include <functional>

class QImage;
class QMimeData;
class QUrl;

namespace nv {

class TPaneEdit final : public QTextEdit {
  Q_OBJECT

 public:
  // `openUrl` opens a link's address; QDesktopServices::openUrl when none is given.
  explicit TPaneEdit(std::function<void(const QUrl&)> openUrl = {}, QWidget* parent = nullptr);

  // Whether Ctrl+click opens `url`: http, https and mailto addresses only.
  static bool OpensLink(const QUrl& url);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // A link's tip names its address and how to open it.
  bool viewportEvent(QEvent* event) override;

 private:
  // Inserts `image` at the cursor as a picture of the page.
  void InsertPicture(const QImage& image);
  // The link address under `pos` (viewport coordinates) that Ctrl+click would open.
  QUrl LinkAt(const QPoint& pos) const;

  std::function<void(const QUrl&)> fOpenUrl;
};

}  // namespace nv
