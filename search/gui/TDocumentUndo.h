// Undo and Redo of changes to the document's tree and pages, apart from the page pane's own
// text undo. Replace All across the document is one step. The steps refer to the nodes they
// changed, so any other change of the tree's shape or captions clears them: nothing is ever
// undone into a tree it was not made in. A page edited since a step is never overwritten by it.
#pragma once

#include <QObject>
#include <QUndoStack>
#include <functional>

#include "document/model/TDocTree.h"
#include "platform/msgbox/TMessageBox.h"
#include "search/TReplace.h"

class QAction;

namespace nv::search {

struct TDocumentUndoParts {
  TDocTree& tree;
  TMessageBox& messages;
  // Takes the pane's edits into its page before a step is undone or redone.
  std::function<void()> takeInPane;
  // Shows the selected page again after a step changed pages.
  std::function<void()> refreshPane;
  std::function<void()> markModified;
  // The Edit menu's entries, named after the step they undo and redo; triggering them is the
  // caller's to connect to Stack().
  QAction* mnuUndoTree = nullptr;
  QAction* mnuRedoTree = nullptr;
};

class TDocumentUndo final : public QObject, private TDocTreeObserver {
  Q_OBJECT

 public:
  explicit TDocumentUndo(TDocumentUndoParts parts);
  ~TDocumentUndo() override;

  // Runs `replace`, a Replace All of `pattern`, and records what it did as one step.
  TReplaceAllResult ReplaceAll(const QString& pattern,
                               const std::function<TReplaceAllResult()>& replace);

  QUndoStack& Stack() { return fStack; }

 private:
  class TReplaceAllStep;
  void NodeInserted(TDocNode*) override { Forget(); }
  void NodeAboutToBeRemoved(TDocNode*) override { Forget(); }
  void NodeChanged(TDocNode*) override { Forget(); }
  void ChildrenReordered() override { Forget(); }
  void Forget();
  void UpdateActions();

  TDocumentUndoParts fParts;
  QUndoStack fStack;
  bool fApplying = false;  // a step is changing the tree
};

}  // namespace nv::search
