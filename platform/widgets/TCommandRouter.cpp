/*
 * Wraps handlers in Run, which turns exceptions into messages before they can reach Qt's event
 * loop.
 */
#include "platform/widgets/TCommandRouter.h"

#include <exception>

namespace nv {

void TCommandRouter::Route(QAction* action, std::function<void()> handler) const {
  // The action is the context object, so the connection ends with it. The lambda keeps `this`: the
  // router must outlive the actions it routes.
  QObject::connect(action, &QAction::triggered, action,
                   [this, handler = std::move(handler)] { Run(handler); });
}

void TCommandRouter::RouteChecked(QAction* action, std::function<void(bool)> handler) const {
  QObject::connect(
      action, &QAction::triggered, action,
      [this, handler = std::move(handler)](bool checked) { Run([&] { handler(checked); }); });
}

bool TCommandRouter::Run(const std::function<void()>& step) const {
  bool ok = true;
  try {
    step();
  } catch (const std::exception& e) {
    ok = false;
    fMessages.Show(TMsgKind::Error, e.what(), TMsgButtons::Ok);
  } catch (...) {
    ok = false;
    fMessages.Show(TMsgKind::Error, "An unexpected error occurred.", TMsgButtons::Ok);
  }
  // Outside the try block, so an exception from here leaves Run.
  if (fAfter) fAfter();
  return ok;
}

}  // namespace nv
