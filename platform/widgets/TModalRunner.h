// The seam through which every modal dialog of the program is run. The program runs the
// dialog; a test replaces the runner to fill in the dialog's controls and close it.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TModalRunner {
 public:
  virtual ~TModalRunner() = default;
  // Shows `dialog` modally and returns its result (a QMessageBox returns the button pressed).
  virtual int Run(QDialog& dialog) { return dialog.exec(); }
};

// The message-box seam of the core, answered with a QMessageBox run through a TModalRunner.
class TQtMessageBox final : public TMessageBox {
 public:
  TQtMessageBox(QWidget* parent, TModalRunner& runner) : fParent(parent), fRunner(runner) {}
  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) override;

 private:
  QWidget* fParent;
  TModalRunner& fRunner;
};

}  // namespace nv
