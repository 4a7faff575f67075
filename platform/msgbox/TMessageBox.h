// The message-box stand-in: the one way core code shows a message to the user and
// learns which button was pressed. The GUI answers with a real dialog, tests with a script.
#pragma once

#include <string>

namespace nv {

enum class TMsgKind { Warning, Confirmation, Information, Error };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

class TMessageBox {
 public:
  virtual ~TMessageBox() = default;
  // Shows `text` (8-bit system text) and returns the button pressed.
  virtual TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) = 0;
};

// Shows nothing: Ok where that is a choice, else No (work in the background of the user's).
class TUnshownMessages final : public TMessageBox {
 public:
  TMsgResult Show(TMsgKind, const std::string&, TMsgButtons buttons) override {
    return buttons == TMsgButtons::Ok || buttons == TMsgButtons::OkCancel ? TMsgResult::Ok
                                                                          : TMsgResult::No;
  }
};

// Progress of a long operation (the progress bar `PBar1`).
class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void SetMax(int max) = 0;
  virtual void SetPosition(int position) = 0;
  // Asked between the steps of a long read; false asks it to stop (a load that is cancelled).
  virtual bool KeepGoing() { return true; }
};

// A progress sink that shows nothing.
class TNoProgress final : public TProgress {
 public:
  void SetMax(int) override {}
  void SetPosition(int) override {}
};

}  // namespace nv
