// Test seams for the GUI: a dialog runner that answers from a script, and a harness that
// starts the main window offscreen and drives it through its actions and keys.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

#include "app/TfrmDocView.h"
#include "app/gui/TModalRunner.h"

namespace nv::testing {

// Each step receives the dialog that the program runs and returns its result.
class TScriptedRunner final : public TModalRunner {
 public:
  using Step = std::function<int(QDialog&)>;

  void Then(Step step) { fSteps.push_back(std::move(step)); }

  // Answers the next message box with `button`, recording its text.
  void ThenAnswer(QMessageBox::StandardButton button) {
    Then([this, button](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      fMessages.push_back(
          box ? box->text()
              : QStringLiteral("<not a message box: %1>").arg(dialog.metaObject()->className()));
      return int(button);
    });
  }

  // Message boxes met with no step left are answered with `button` (and recorded).
  void AnswerRemainingMessages(QMessageBox::StandardButton button) { fDefaultAnswer = button; }

  int Run(QDialog& dialog) override {
    ++fRuns;
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (fSteps.empty() && box && fDefaultAnswer != QMessageBox::NoButton) {
      fMessages.push_back(box->text());
      return int(fDefaultAnswer);
    }
    if (fSteps.empty()) {
      fUnexpected.push_back(box ? box->text()
                                : QString::fromLatin1(dialog.metaObject()->className()));
      return QDialog::Rejected;
    }
    Step step = std::move(fSteps.front());
    fSteps.pop_front();
    return step(dialog);
  }

  bool Done() const { return fSteps.empty(); }
  int Runs() const { return fRuns; }
  const QStringList& Messages() const { return fMessages; }
  // Dialogs that were run with no step left for them.
  const QStringList& Unexpected() const { return fUnexpected; }

 private:
  std::deque<Step> fSteps;
  QStringList fMessages;
  QStringList fUnexpected;
  int fRuns = 0;
  QMessageBox::StandardButton fDefaultAnswer = QMessageBox::NoButton;
};

// The main window, shown offscreen, with a scripted runner.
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

  // Triggers the action (menu entry or tool button) named `name`; fails when there is none.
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
