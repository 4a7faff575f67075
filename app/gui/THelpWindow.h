// The help window: the HTML help file installed beside the program; a help context
// number is an anchor of that file ("context-N").
#pragma once

#include <QDialog>

class QTextBrowser;

namespace nv {

class THelpWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit THelpWindow(QWidget* parent);

  // The help file beside the program's executable.
  static QString HelpFilePath();

  void ShowContents();
  void ShowContext(int context);

 private:
  bool Load();
  QTextBrowser* fBrowser;
};

}  // namespace nv
