// The help window: the HTML help file installed beside the program; a help context
// number is an anchor of that file ("context-N"). Opened over a modal dialog it is that
// dialog's child, so the user can read and scroll it while the dialog is open.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace nv {

// The help contexts the program opens; each has its topic in the help file.
namespace help {
constexpr int kPassPhrase = 20;
constexpr int kContexts[] = {kPassPhrase};
}  // namespace help

class THelpWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit THelpWindow(QWidget* parent);

  // The help file beside the program's executable.
  static QString HelpFilePath();

  void ShowContents();
  // Shows the window scrolled to the topic of `context`.
  void ShowContext(int context);
  QTextBrowser& Browser();

 private:
  bool Load();
  QTextBrowser* fBrowser;
};

}  // namespace nv
