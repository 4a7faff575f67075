// Undo and Redo of the changes to the document's tree and pages, apart from the page pane's own
// text undo: each command records what it changed as one step named after it. The nodes that
// a step took out of the tree stay alive in it, so every node a step names exists while the
// step is kept. A change of the tree that no step recorded (a document opened, closed or read)
// clears the steps: nothing is undone into a tree it was not made in. A page edited since a
// step is never overwritten by it.
#pragma once

#include <QObject>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/model/TDocTree.h"
#include "platform/msgbox/TMessageBox.h"
#include "platform/widgets/TCommandRouter.h"

class QAction;
class QTreeView;

namespace nv {

class TDocTreeModel;
class TPaneBinding;

struct TTreeUndoParts {
  TDocTree& tree;
  QTreeView& TV1;
  TDocTreeModel& model;
  TPaneBinding& pane;
  TMessageBox& messages;
  std::function<void()> markModified;
  // The Edit menu's entries, named after the step they undo and redo.
  QAction* mnuUndoTree = nullptr;
  QAction* mnuRedoTree = nullptr;
};

// The changes of one step, made or reported through it while the step is recorded.
class TTreeChange {
 public:
  class TEdit;

  explicit TTreeChange(TDocTree& tree);
  ~TTreeChange();
  TTreeChange(const TTreeChange&) = delete;
  TTreeChange& operator=(const TTreeChange&) = delete;

  // `node`, with its subtree, was just put into the tree.
  void Inserted(TDocNode* node);
  // Takes `node` with its subtree and pages out of the tree.
  void Remove(TDocNode* node);
  void SetCaption(TDocNode* node, std::string caption);
  // The caption or the page of `node` was just changed from `before`.
  void CaptionChanged(TDocNode* node, std::string before);
  void PageChanged(TDocNode* node, TPage before);
  // Runs `reorder`, which changes only the order of sibling lists.
  void Reorder(const std::function<void()>& reorder);
  void MoveAmongSiblings(TDocNode* node, int index);

  bool Empty() const { return fEdits.empty(); }
  std::vector<std::unique_ptr<TEdit>> Take();

 private:
  TDocTree& fTree;
  std::vector<std::unique_ptr<TEdit>> fEdits;
};

class TTreeUndo final : public QObject, private TDocTreeObserver {
  Q_OBJECT

 public:
  // Routes the Edit menu's entries through `router`.
  TTreeUndo(TTreeUndoParts parts, const TCommandRouter& router);
  ~TTreeUndo() override;

  // Runs `change`, which changes the tree through the TTreeChange it is given, and keeps what
  // it changed as one step named `name` ("Delete 'Meetings'"). What an error left half done
  // is kept too, so that it can be undone.
  void Record(const QString& name, const std::function<void(TTreeChange&)>& change);

  bool CanUndo() const { return fStack.canUndo(); }
  bool CanRedo() const { return fStack.canRedo(); }
  // Takes the pane's edits into its page first; shows the node the step concerns after.
  void Undo() { fStack.undo(); }
  void Redo() { fStack.redo(); }
  // Drops every step.
  void Forget();

  // "'caption'" of a node, shortened to fit a menu entry.
  static QString Quoted(const std::string& caption);

 private:
  class TStep;
  void NodeInserted(TDocNode*) override { Unrecorded(); }
  void NodeAboutToBeRemoved(TDocNode*) override { Unrecorded(); }
  void NodeChanged(TDocNode*) override { Unrecorded(); }
  void ChildrenReordered() override { Unrecorded(); }
  void TreeCleared() override { Unrecorded(); }
  void Unrecorded();
  // Applies `step` in one direction unless a page it would overwrite was edited since.
  void Apply(TStep& step, bool forward);
  void UpdateActions();

  TTreeUndoParts fParts;
  QUndoStack fStack;
  bool fChanging = false;  // a step is changing the tree
};

}  // namespace nv
