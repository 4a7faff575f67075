// The help window: the HTML help file of the program; a help context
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

  // The help file of the program in `programDir`: beside it (the build tree), else in the
  // data folder of the prefix it is installed in (<prefix>/share/norvane). When there is
  // none, the installed place, to be named in the message.
  static QString HelpFilePath(const QString& programDir);
  // The help file of the running program.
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
