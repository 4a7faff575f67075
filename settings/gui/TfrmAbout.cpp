/*
 * Builds a fixed-size dialog whose controls sit at set places, and gives its links their mouse
 * behaviour. The constructor paints the picture in code through DrawProductPicture, creates the
 * labels, links and button, and calls FormCreate last, since that writes the version into a label
 * that must exist by then. Both links share the opener passed to the constructor; each works by
 * itself from press to release and tells the dialog nothing.
 */
#include "settings/gui/TfrmAbout.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "platform/msgbox/TMessageBox.h"
#include "platform/widgets/DialogControls.h"

namespace nv {

TLinkLabel::TLinkLabel(const QString& caption, QString target, Opener open, QWidget* parent)
    : QLabel(caption, parent), fTarget(std::move(target)), fOpen(std::move(open)) {
  // An empty std::function throws when called, so the default is put in here and the release
  // handler can call fOpen without a test. TfrmAbout relies on this when its own caller gives no
  // opener.
  if (!fOpen) fOpen = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  SetColour(QStringLiteral("blue"));
}

void TLinkLabel::SetColour(const QString& colour) {
  setStyleSheet(QStringLiteral("color: %1").arg(colour));
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetColour(QStringLiteral("purple"));
  QLabel::mousePressEvent(event);
}

// Qt sends the release to the label that took the press, even if the pointer has since moved off
// it. The colour therefore goes back to blue first, and the link opens only if the pointer is
// still inside: dragging away before letting go cancels the click.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  SetColour(QStringLiteral("blue"));
  const QString target = (fTarget.isEmpty() ? text() : fTarget).trimmed();
  if (!target.isEmpty() && rect().contains(event->position().toPoint())) {
    fOpen(QUrl(target));
  }
}

QPixmap DrawProductPicture(QSize size) {
  QPixmap picture(size);
  // A new pixmap holds undefined pixels, so it is cleared before anything is painted.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF page(8, 6, size.width() - 16, size.height() - 12);
  // A notebook: its cover's spine, the page with ruled lines, and a tree of notes on it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2b, 0x4c, 0x7e));
  // The paper drawn next starts 8 pixels further right and is 2 pixels shorter at top and bottom,
  // so this blue shape stays visible as a strip on the left and a thin edge above and below.
  p.drawRoundedRect(page.adjusted(-4, -2, 0, 2), 6, 6);
  p.setBrush(QColor(0xfd, 0xf6, 0xd8));
  p.drawRoundedRect(page.adjusted(4, 0, 0, 0), 4, 4);
  p.setPen(QPen(QColor(0xa8, 0xc4, 0xe6), 1));
  // At 93 by 110 the page runs from y 6 to 104, which gives seven lines, at 28, 38 and so on to
  // 88; 98 is already too low.
  for (qreal y = page.top() + 22; y < page.bottom() - 6; y += 10) {
    p.drawLine(QPointF(page.left() + 12, y), QPointF(page.right() - 6, y));
  }
  p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5));
  p.drawLine(QPointF(page.left() + 18, page.top() + 4),
             QPointF(page.left() + 18, page.bottom() - 4));
  p.setPen(QPen(QColor(0x2b, 0x4c, 0x7e), 2));
  const qreal x = page.left() + 26, top = page.top() + 18;
  p.drawLine(QPointF(x, top), QPointF(x, top + 50));
  for (int i = 0; i < 3; ++i) {
    // The branches leave the trunk 14, 32 and 50 below its top, so the last one meets the trunk's
    // lower end.
    const qreal y = top + 14 + i * 18;
    p.drawLine(QPointF(x, y), QPointF(x + 12, y));
    p.setBrush(i == 1 ? QColor(0xe6, 0x9f, 0x00) : QColor(0x2b, 0x4c, 0x7e));
    p.drawRect(QRectF(x + 12, y - 4, 8, 8));
  }
  p.setBrush(QColor(0xc0, 0x39, 0x2b));
  p.setPen(Qt::NoPen);
  QPainterPath ribbon;
  ribbon.moveTo(page.right() - 18, page.top());
  ribbon.lineTo(page.right() - 8, page.top());
  ribbon.lineTo(page.right() - 8, page.top() + 30);
  // This point lies 6 pixels above the two lower corners and cuts the notch in the ribbon's end.
  ribbon.lineTo(page.right() - 13, page.top() + 24);
  ribbon.lineTo(page.right() - 18, page.top() + 30);
  ribbon.closeSubpath();
  p.drawPath(ribbon);
  return picture;
}

TfrmAbout::TfrmAbout(QWidget* owner, TMessageBox& messages, const TLinkLabel::Opener& open)
    : QDialog(owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setAttribute(Qt::WA_DeleteOnClose);  // the dialog goes when it has closed
  MakeFixedDialog(*this, QStringLiteral("About"), QSize(298, 263));

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(8, 8, 282, 206);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  // Created before the labels and links, its siblings, so it lies beneath them and does not cover
  // them or take their clicks.
  auto* inner = new QFrame(panel);
  inner->setGeometry(4, 4, 274, 198);
  inner->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  ProgramIcon = NewLabel(panel, "ProgramIcon", QString(), QRect(14, 14, 93, 110));
  ProgramIcon->setPixmap(DrawProductPicture(QSize(93, 110)));
  ProgramIcon->setScaledContents(true);
  ProductName = NewLabel(panel, "ProductName", QStringLiteral("Norvane"), QRect(120, 30, 150, 30));
  QFont name(QStringLiteral("Arial"));
  name.setBold(true);
  name.setPixelSize(21);
  ProductName->setFont(name);
  ProductName->setStyleSheet(QStringLiteral("color: blue"));
  lblVersion = NewLabel(panel, "lblVersion", QString(), QRect(120, 70, 150, 20));

  lblHomePage = new TLinkLabel(kHomePageUrl, kHomePageUrl, open, panel);
  lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
  lblHomePage->setGeometry(14, 140, 256, 20);
  lblLicence = new TLinkLabel(QStringLiteral("Licence"), kLicenceUrl, open, panel);
  lblLicence->setObjectName(QStringLiteral("lblLicence"));
  lblLicence->setGeometry(14, 166, 256, 20);

  btnClose = NewButton(this, "btnClose", QStringLiteral("&Close"), QRect(111, 226, 75, 25));
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate(messages);
}

// If the version cannot be read, the error is shown and the version label stays blank; the dialog
// itself still opens.
void TfrmAbout::FormCreate(TMessageBox& messages) {
  try {
    VersionInfo1.SetFileName(ProgramFileName());
  } catch (const std::exception& failure) {
    messages.Show(TMsgKind::Error, failure.what(), TMsgButtons::Ok);
    return;
  }
  lblVersion->setText(QStringLiteral("Version: ") +
                      QString::fromStdString(VersionInfo1.GetKeyString(3)));
}

}  // namespace nv
