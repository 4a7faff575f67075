// A dialog runner for tests: answers every modal dialog from a script.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <deque>
#include <functional>

#include "platform/widgets/TModalRunner.h"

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
  // Other dialogs met with no step left are answered by `step`.
  void AnswerRemainingDialogs(Step step) { fDefaultStep = std::move(step); }

  int Run(QDialog& dialog) override {
    ++fRuns;
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (fSteps.empty() && box && fDefaultAnswer != QMessageBox::NoButton) {
      fMessages.push_back(box->text());
      return int(fDefaultAnswer);
    }
    if (fSteps.empty() && !box && fDefaultStep) return fDefaultStep(dialog);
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
  Step fDefaultStep;
};

// A step that chooses `path` in a file dialog and accepts it.
inline TScriptedRunner::Step ChooseFile(const QString& path) {
  return [path](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return int(QDialog::Rejected);
    files->selectFile(path);
    return int(QDialog::Accepted);
  };
}

// A step that cancels the dialog.
inline TScriptedRunner::Step Cancel() {
  return [](QDialog&) { return int(QDialog::Rejected); };
}

}  // namespace nv::testing
