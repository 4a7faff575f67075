// Editing the document tree: New Project, New Item, Delete, Rename, Sorted and Unsorted,
// in-place renaming, moving an item with its subtree by dragging it onto another node, and
// moving a node up or down among its siblings. Every change is one step of the tree's undo.
#pragma once

#include <QCollator>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "document/model/TDocTree.h"
#include "platform/widgets/TCommandRouter.h"
#include "platform/widgets/TDialogHost.h"

class QAction;
class QDrag;
class QMenu;
class QMouseEvent;
class QTextEdit;
class QTreeView;

namespace nv {

class TDocTreeModel;
class TPaneBinding;
class TTreeUndo;

// The tree commands: each entry is run by all of its actions (menu, tool bar, pop-up).
struct TTreeActions {
  std::vector<QAction*> newProject;
  std::vector<QAction*> newItem;
  std::vector<QAction*> delItem;
  std::vector<QAction*> renameNode;
  QAction* mnuSorted = nullptr;
  QAction* mnuUnsorted = nullptr;
  QAction* popMoveUp = nullptr;
  QAction* popMoveDown = nullptr;
};

// What tree editing works on; the window owns all of it.
struct TTreeParts {
  const TDialogHost& dialogs;  // its owner is the window whose focus the commands look at
  TDocTree& tree;
  QTreeView& TV1;
  TDocTreeModel& model;
  QTextEdit& Memo1;
  QMenu& TVPopup;
  TPaneBinding& pane;
  TTreeUndo& undo;
  TTreeActions actions;
  std::function<void()> markModified;
};

class TTreeEditing final : public QObject {
  Q_OBJECT

 public:
  // Connects the tree commands through `router`, and the pop-up to the tree's context menu.
  TTreeEditing(TTreeParts parts, const TCommandRouter& router);
  ~TTreeEditing() override;

  void mnuNewProjectClick();
  void mnuNewItemClick();
  void mnuDelItemClick();
  void mnuRenameNodeClick();
  void mnuSortedClick();
  void mnuUnsortedClick();
  // Moves the selected node one place up (down) among its siblings.
  void mnuMoveUpClick();
  void mnuMoveDownClick();
  // Enables Move Up and Move Down where the selection can move.
  void UpdateMoveActions();

  // An in-place caption edit was accepted: marks the document modified, stores the caption
  // and, when sorting by caption, sorts the affected list again.
  void TV1Edited(TDocNode* node, const std::string& caption);

  // Re-creates `node` with copies of its pages and all its descendants, in order, at the end of
  // `target`'s children (the top level when none), then deletes the old subtree. The new nodes
  // carry no images; an item without a page is copied without one. A target that is `node`
  // or lies below it changes nothing.
  void MoveSubtree(TDocNode* node, TDocNode* target);

  bool SortByCaption() const { return fSortByCaption; }
  // The platform's locale-aware, case-sensitive order of two captions.
  int CompareCaptions(const std::string& a, const std::string& b) const;

  // Runs a drag once it has started; the default executes it. Tests deliver the drag's
  // events to the tree from here.
  void SetDragRunner(std::function<void(QDrag&)> runner) { fDragRunner = std::move(runner); }
  // The node that a drop now would move into (none before anything was highlighted).
  TDocNode* DropTarget() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The node whose icon or caption lies under `pos` (viewport coordinates), or none.
  QModelIndex NodeAt(const QPoint& pos) const;
  void TV1MouseDown(const QMouseEvent& event);
  // Returns true when the move was taken for the drag.
  bool TV1MouseMove(const QMouseEvent& event);
  void StartDrag();
  void TV1DragOver(const QPoint& pos);
  void TV1DragDrop();
  void SortAfterRename(TDocNode* node);
  void MoveSelected(int by, const QString& command);

  TTreeParts fParts;
  QCollator fCollator;
  bool fSortByCaption = true;

  QPersistentModelIndex fPressIndex;  // an item pressed with the left button: a deferred drag
  QPoint fPressPos;
  bool fDragging = false;
  QPersistentModelIndex fDropTarget;
  std::function<void(QDrag&)> fDragRunner;
};

}  // namespace nv
