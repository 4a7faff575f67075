// Find in the page: a bar under the page pane with the pattern, next and previous, the case
// and whole-word options and replacement. Every match in the pane is highlighted and the
// current one selected; Escape closes the bar and gives the pane the focus again.
#pragma once

#include <QToolBar>
#include <vector>

#include "search/gui/PaneMatches.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace nv::search {

class TFindBar final : public QToolBar {
  Q_OBJECT

 public:
  explicit TFindBar(QTextEdit& memo, QWidget* parent = nullptr);

  // Shows the bar with the focus in the pattern, which takes the pane's selection if it is
  // on one line.
  void Open();
  // Opens the bar with the focus in the replacement.
  void OpenReplace();
  // Selects the next (previous) match after (before) the pane's cursor, round the end; opens
  // the bar when no pattern has been given yet.
  void FindNext();
  void FindPrevious();
  void Close();

  // Replaces the selected match (taking the format of its first character) and goes to the
  // next; selects the next match when none is selected.
  void ReplaceCurrent();
  // Replaces every match of the page as one step of the pane's undo; returns the count.
  int ReplaceAll();

  const std::vector<TPaneMatch>& Matches() const { return fMatches; }

 private:
  void Refresh();
  void Highlight();
  void Select(int index);
  int CurrentIndex() const;
  TTextMatcher Matcher() const;
  void ShowCount();

  QTextEdit& fMemo;
  QLineEdit* fPattern;
  QCheckBox* fMatchCase;
  QCheckBox* fWholeWord;
  QLabel* fCount;
  QLineEdit* fReplacement;
  QAction* fReplace;
  QAction* fReplaceAll;
  std::vector<TPaneMatch> fMatches;
  int fCurrent = -1;
  bool fChanging = false;  // the bar itself is changing the pane
};

}  // namespace nv::search
