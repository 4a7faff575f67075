// The main window shown offscreen with a scripted dialog runner, driven through its actions.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/TfrmDocView.h"
#include "platform/widgets/testing/TScriptedRunner.h"

namespace nv::testing {

// Qt keeps its own settings (the file dialogs' history) under the configuration folder it saw
// first, and writes them at exit; they stay in the folder the test run was given, not in a
// case's folder removed long before.
inline void KeepQtSettingsInTheRunsFolder() {
  static const QString folder = [] {
    const QString given = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(given) ? given : QDir::homePath() + QStringLiteral("/.config");
  }();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

// A home of one test case's own: the configuration, data and state folders point into a
// temporary folder, removed with the case.
class TTestHome {
 public:
  TTestHome() {
    KeepQtSettingsInTheRunsFolder();
    qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
    qputenv("XDG_DATA_HOME", Path("data").toUtf8());
    qputenv("XDG_STATE_HOME", Path("state").toUtf8());
  }
  QString Path(const QString& name) const { return fFolder.filePath(name); }

 private:
  QTemporaryDir fFolder;
};

class TMainWindowHarness {
 public:
  explicit TMainWindowHarness(QStringList arguments = {QStringLiteral("norvane")})
      : fWindow(std::make_unique<TfrmDocView>(SystemBytes(arguments), &fRunner)) {
    Show();
  }

  // The command line as the system's bytes, each argument given as bytes or as text.
  explicit TMainWindowHarness(std::vector<std::string> arguments)
      : fWindow(std::make_unique<TfrmDocView>(std::move(arguments), &fRunner)) {
    Show();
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
  static std::vector<std::string> SystemBytes(const QStringList& arguments) {
    std::vector<std::string> out;
    for (const QString& a : arguments) out.push_back(QFile::encodeName(a).toStdString());
    return out;
  }
  void Show() {
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    // The start (the document of the command line) follows once the window is drawn.
    if (!QTest::qWaitFor([this] { return fWindow->Started(); }, 10 * TfrmDocView::kStartAnywayMs)) {
      QTest::qFail("the window's start did not run", __FILE__, __LINE__);
    }
  }

  TScriptedRunner fRunner;
  std::unique_ptr<TfrmDocView> fWindow;
};

// Clicks the tool button of the action `name` as the user would; false when it is disabled or
// on no tool bar.
inline bool ClickTool(TMainWindowHarness& h, const char* name) {
  auto* action = h.Control<QAction>(name);
  if (!action || !action->isEnabled()) return false;
  for (QToolBar* bar : h.Window().findChildren<QToolBar*>()) {
    if (QWidget* button = bar->widgetForAction(action)) {
      QTest::mouseClick(button, Qt::LeftButton);
      return true;
    }
  }
  return false;
}

}  // namespace nv::testing
