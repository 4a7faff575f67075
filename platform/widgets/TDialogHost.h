// What a subsystem needs to show dialogs over the main window: the owner, the modal runner,
// the message box and the placement of dialogs.
#pragma once

#include <QDialog>

#include "platform/msgbox/TMessageBox.h"
#include "platform/widgets/TModalRunner.h"

namespace nv {

// Places `dialog` centred horizontally over `owner`, its top a quarter of the owner's height
// below the owner's top, without resizing or activating it; moved as far as needed to stay on
// the owner's screen.
void CentreOver(const QWidget& owner, QWidget& dialog);

class TDialogHost {
 public:
  TDialogHost(QWidget& owner, TModalRunner& runner, TMessageBox& messages)
      : fOwner(owner), fRunner(runner), fMessages(messages) {}

  // The parent of every dialog, and the window whose focus the subsystems look at.
  QWidget& Owner() const { return fOwner; }
  TMessageBox& Messages() const { return fMessages; }
  // Runs `dialog` where it placed itself (file dialogs, message boxes).
  int Run(QDialog& dialog) const { return fRunner.Run(dialog); }
  // Places `dialog` over the owner (CentreOver), then runs it.
  int RunPlaced(QDialog& dialog) const {
    CentreOver(fOwner, dialog);
    return fRunner.Run(dialog);
  }

 private:
  QWidget& fOwner;
  TModalRunner& fRunner;
  TMessageBox& fMessages;
};

}  // namespace nv
