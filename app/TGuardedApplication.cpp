#include "app/TGuardedApplication.h"

#include <cstdio>
#include <exception>

namespace nv {

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Report(e.what());
  } catch (...) {
    Report("An unexpected error occurred.");
  }
  return false;
}

void TGuardedApplication::Report(const std::string& text) {
  // An error met while one is shown goes to standard error rather than into a second box.
  if (!fSink || fReporting) {
    std::fprintf(stderr, "norvane: %s\n", text.c_str());
    return;
  }
  fReporting = true;
  try {
    fSink(text);
  } catch (...) {
    std::fprintf(stderr, "norvane: %s\n", text.c_str());
  }
  fReporting = false;
}

}  // namespace nv
