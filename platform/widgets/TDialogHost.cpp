#include "platform/widgets/TDialogHost.h"

namespace nv {

void CentreOver(const QWidget& owner, QWidget& dialog) {
  const QRect main = owner.frameGeometry();
  // Before it is shown a dialog has no frame yet: its size is what counts.
  const QSize own = dialog.isVisible() ? dialog.frameGeometry().size() : dialog.size();
  dialog.move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 4);
}

}  // namespace nv
