// The main window shown offscreen with a scripted dialog runner, driven through its actions.
#pragma once

#include <QAction>
#include <QApplication>
#include <QtTest>
#include <memory>

#include "app/TfrmDocView.h"
#include "platform/widgets/testing/TScriptedRunner.h"

namespace nv::testing {

class TMainWindowHarness {
 public:
  explicit TMainWindowHarness(QStringList arguments = {QStringLiteral("norvane")})
      : fWindow(std::make_unique<TfrmDocView>(std::move(arguments), &fRunner)) {
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    QTest::qWait(0);
  }

  TfrmDocView& Window() { return *fWindow; }
  TScriptedRunner& Runner() { return fRunner; }

  template <typename T = QWidget>
  T* Control(const char* name) {
    return fWindow->findChild<T*>(QString::fromLatin1(name));
  }

  // Triggers the action (menu entry or tool button) named `name`; false when there is none or
  // it is disabled.
  bool Trigger(const char* name) {
    auto* action = Control<QAction>(name);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }

 private:
  TScriptedRunner fRunner;
  std::unique_ptr<TfrmDocView> fWindow;
};

}  // namespace nv::testing
