#include "platform/widgets/TDialogHost.h"

#include <QScreen>
#include <algorithm>

namespace nv {

void CentreOver(const QWidget& owner, QWidget& dialog) {
  const QRect main = owner.frameGeometry();
  // Before it is shown a dialog has no frame yet: its size is what counts.
  const QSize own = dialog.isVisible() ? dialog.frameGeometry().size() : dialog.size();
  QPoint at(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 4);
  // A dialog wider or lower than the room beside the window is kept on the window's screen.
  if (const QScreen* screen = owner.screen()) {
    const QRect room = screen->availableGeometry();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - own.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - own.height())));
  }
  dialog.move(at);
}

}  // namespace nv
