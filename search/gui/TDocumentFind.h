// Find in Document: a panel docked beside the tree with the pattern, the options, a progress bar
// and the list of hits, which fills while the search goes on in steps between the window's events.
// Enter or a click on a hit selects its item in the tree, bringing it into view, and selects
// the match in the pane. Replace All replaces every match of the document at once.
#pragma once

#include <QDockWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "document/model/TDocTree.h"
#include "platform/msgbox/TMessageBox.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeView;

namespace nv {
class TDocTreeModel;
class TTreeUndo;
class TWorkerPool;
}  // namespace nv

namespace nv::search {

class TDocumentSearch;
class TSearchResultModel;
struct TSearchQuery;

struct TDocumentFindParts {
  TDocTree& tree;
  QTreeView& TV1;
  TDocTreeModel& model;
  QTextEdit& Memo1;
  TMessageBox& messages;
  // Takes the pane's edits into its page, so that the search sees them.
  std::function<void()> takeInPane;
  // Shows the selected page in the pane again, after Replace All changed pages.
  std::function<void()> refreshPane;
  std::function<void()> markModified;
};

class TDocumentFind final : public QDockWidget {
  Q_OBJECT

 public:
  // Replace All is recorded in `undo` as one step.
  TDocumentFind(TDocumentFindParts parts, TTreeUndo& undo, QWidget* parent = nullptr);
  ~TDocumentFind() override;

  // Shows the panel with the focus in the pattern, which takes the pane's selection if it is
  // on one line.
  void Open();
  // Starts a search with the panel's pattern and options; a running one is stopped first.
  void Start();
  void Stop();
  bool Running() const { return fSearch != nullptr; }
  // Selects the item of the hit at `row`, and its match in the pane.
  void ShowHit(int row);
  // Replaces every match in the document after asking; returns the count.
  int ReplaceAll();

  TSearchResultModel& Results() { return *fResults; }

 protected:
  // A closed panel stops its search.
  void hideEvent(QHideEvent* event) override;

 private:
  TSearchQuery Query() const;
  void Continue();
  void Finish(const QString& status);

  TDocumentFindParts fParts;
  TTreeUndo& fUndo;
  QLineEdit* fPattern;
  QCheckBox* fMatchCase;
  QCheckBox* fWholeWord;
  QCheckBox* fUnderSelected;
  QPushButton* fFind;
  QProgressBar* fProgress;
  QLabel* fStatus;
  QListView* fList;
  QLineEdit* fReplacement;
  QPushButton* fReplaceAll;
  TSearchResultModel* fResults;
  std::unique_ptr<TWorkerPool> fPool;
  std::unique_ptr<TDocumentSearch> fSearch;
  QTimer fStepper;
};

}  // namespace nv::search
