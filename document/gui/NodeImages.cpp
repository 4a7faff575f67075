/*
 * Paints the folder pictures in code. DrawNodeImages picks the two body colours and asks Folder
 * for a closed and an open icon of each. Folder hands DrawnIcon a callback that runs DrawFolder
 * with that colour and shape.
 */
#include "document/gui/NodeImages.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/widgets/DrawnIcon.h"

namespace nv {
namespace {

void DrawFolder(QPainter& p, QColor body, bool open) {
  const QColor edge = body.darker(170);
  p.setPen(QPen(edge, 1));

  // Back panel with its tab.
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6.0, 3.5);
  back.lineTo(7.5, 5.0);
  back.lineTo(14.5, 5.0);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.setBrush(body.darker(115));
  p.drawPath(back);

  // Front flap: flat when closed, tilted forward when open.
  QPainterPath front;
  if (open) {
    front.moveTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.0, 13.5);
    front.lineTo(1.0, 13.5);
  } else {
    front.moveTo(1.5, 6.5);
    front.lineTo(14.5, 6.5);
    front.lineTo(14.5, 13.5);
    front.lineTo(1.5, 13.5);
  }
  front.closeSubpath();
  // The gradient spans both flap shapes: the closed one covers 6.5 to 13.5 and the open one 7.5 to
  // 13.5, both inside 6 to 14.
  QLinearGradient shade(0, 6, 0, 14);
  shade.setColorAt(0, body.lighter(125));
  shade.setColorAt(1, body);
  p.setBrush(shade);
  p.drawPath(front);
}

QIcon Folder(QColor body, bool open) {
  // Captured by copy, because the callback may run after Folder has returned.
  return DrawnIcon([=](QPainter& p, const TIconInk&) { DrawFolder(p, body, open); });
}

}  // namespace

std::vector<QIcon> DrawNodeImages() {
  const QColor yellow(0xF2, 0xC4, 0x3D);
  const QColor blue(0x4A, 0x86, 0xD8);
  return {Folder(yellow, false), Folder(yellow, true), Folder(blue, false), Folder(blue, true)};
}

}  // namespace nv
