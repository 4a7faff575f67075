// The application object: an error that escapes any event handler is shown to the user and
// the program goes on, so that no error ends it with unsaved notes.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace nv {

class TGuardedApplication final : public QApplication {
  Q_OBJECT

 public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Where an escaped error is shown (the main window's message box); none: standard error.
  void SetErrorSink(std::function<void(const std::string&)> sink) { fSink = std::move(sink); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const std::string& text);

  std::function<void(const std::string&)> fSink;
  bool fReporting = false;
};

}  // namespace nv
