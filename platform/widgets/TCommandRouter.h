// Connects commands to their handlers so that an error escaping a handler is shown in a
// message box and the program goes on, and so that the window's action states are brought up
// to date after every command.
#pragma once

#include <QAction>
#include <functional>

#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TCommandRouter {
 public:
  // `after` runs after every command, also after one that failed.
  TCommandRouter(TMessageBox& messages, std::function<void()> after)
      : fMessages(messages), fAfter(std::move(after)) {}

  // Runs `handler` whenever `action` is triggered.
  void Route(QAction* action, std::function<void()> handler) const;
  // The same for a checkable action: the handler receives the new check state.
  void RouteChecked(QAction* action, std::function<void(bool)> handler) const;
  // Runs `step` as a command; false when it raised an error (shown to the user).
  bool Run(const std::function<void()>& step) const;

 private:
  TMessageBox& fMessages;
  std::function<void()> fAfter;
};

}  // namespace nv
