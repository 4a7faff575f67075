/*
 * Edits the tree of projects and items: adding, deleting, renaming, sorting, moving among siblings
 * and dragging to another parent. Menu actions come in through the router, finished caption edits
 * through the model's edited handler, and mouse and drag events through an event filter on the
 * tree's viewport. Changes to the tree are made inside a function given to the undo recorder,
 * which carries the command's label and tells the recorder what was inserted, removed or
 * reordered. A drag runs from press to move to StartDrag, and its drop ends in MoveSubtree.
 */
#include "editor/gui/TTreeEditing.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TTreeUndo.h"
#include "editor/gui/TfrmItem.h"
#include "editor/gui/TfrmProject.h"
#include "platform/text/QtText.h"

namespace nv {
namespace {

// Only marks a drag as a tree node's; it carries no data, since the drop moves the selected node.
const QString kNodeMime = QStringLiteral("application/x-norvane-tree-node");
constexpr const char* kNewProjectHidden =
    "Memo Pane is hidden.\nYou must unhide it before adding a new Project.";
constexpr const char* kNewItemHidden =
    "Memo Pane is hidden.\nYou must unhide it before adding a new Item.";
constexpr const char* kDeleteQuestion = "Delete this Item and any sub Projects/Items?";

// Paints the drop target of a running drag as highlighted.
class TDropHighlightDelegate final : public QStyledItemDelegate {
 public:
  // The delegate belongs to the tree and the editing object to the window, so the delegate may
  // outlive it; the QPointer then turns null and painting goes on without a highlight.
  TDropHighlightDelegate(TTreeEditing& editing, TDocTreeModel& model, QObject* parent)
      : QStyledItemDelegate(parent), fEditing(&editing), fModel(model) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (fEditing && fEditing->DropTarget() && fEditing->DropTarget() == fModel.NodeOf(index))
      option->state |= QStyle::State_Selected;
  }

 private:
  QPointer<TTreeEditing> fEditing;
  TDocTreeModel& fModel;
};

}  // namespace

// The base class reads `parts` before the member initializer moves from it. The default drag
// runner returns only when the drag is over, and StartDrag relies on that.
TTreeEditing::TTreeEditing(TTreeParts parts, const TCommandRouter& router)
    : QObject(&parts.dialogs.Owner()),
      fParts(std::move(parts)),
      fDragRunner([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
  setObjectName(QStringLiteral("TreeEditing"));
  fCollator = QCollator(QLocale());
  fCollator.setCaseSensitivity(Qt::CaseSensitive);

  QTreeView* tree = &fParts.TV1;
  QMenu* popup = &fParts.TVPopup;
  // The position arrives in viewport coordinates, so the viewport does the mapping, not the tree.
  connect(tree, &QWidget::customContextMenuRequested, this,
          [tree, popup](const QPoint& pos) { popup->popup(tree->viewport()->mapToGlobal(pos)); });

  // Several actions, for instance from different menus, can share one handler. The handler pointer
  // is captured by value because the action fires long after this call.
  auto routeAll = [&router, this](const std::vector<QAction*>& actions,
                                  void (TTreeEditing::*handler)()) {
    for (QAction* action : actions) router.Route(action, [this, handler] { (this->*handler)(); });
  };
  const TTreeActions& a = fParts.actions;
  routeAll(a.newProject, &TTreeEditing::mnuNewProjectClick);
  routeAll(a.newItem, &TTreeEditing::mnuNewItemClick);
  routeAll(a.delItem, &TTreeEditing::mnuDelItemClick);
  routeAll(a.renameNode, &TTreeEditing::mnuRenameNodeClick);
  routeAll({a.mnuSorted}, &TTreeEditing::mnuSortedClick);
  routeAll({a.mnuUnsorted}, &TTreeEditing::mnuUnsortedClick);
  routeAll({a.popMoveUp}, &TTreeEditing::mnuMoveUpClick);
  routeAll({a.popMoveDown}, &TTreeEditing::mnuMoveDownClick);
  TDocTreeModel* model = &fParts.model;
  // Whether a node can move up or down depends on its index and its number of siblings, so every
  // change of rows or order updates the two actions, as does a change of the current node.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, &TTreeEditing::UpdateMoveActions);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TTreeEditing::UpdateMoveActions);
  // The tree must already have its model here: setting a model gives the view a new selection
  // model, and this connection would stay with the old one.
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TTreeEditing::UpdateMoveActions);
  UpdateMoveActions();

  // The handler keeps a reference to the router, which must therefore outlive this object.
  fParts.model.SetEditedHandler([this, &router](TDocNode* node, const std::string& caption) {
    router.Run([&] { TV1Edited(node, caption); });
  });

  tree->setItemDelegate(new TDropHighlightDelegate(*this, fParts.model, tree));
  tree->setDragEnabled(false);  // drags start here, from the mouse handlers
  tree->setAcceptDrops(true);
  tree->viewport()->setAcceptDrops(true);
  // A scroll area receives its mouse and drag events on the viewport, so a filter on the tree
  // itself would miss them.
  tree->viewport()->installEventFilter(this);
}

// The model may live on, and its handler captures `this`.
TTreeEditing::~TTreeEditing() { fParts.model.SetEditedHandler(nullptr); }

// ---- Commands -------------------------------------------------------------------------

void TTreeEditing::mnuNewProjectClick() {
  // Refused before the dialog opens, so the user doesn't type a title for nothing.
  if (fParts.pane.MemoHidden()) {
    fParts.dialogs.Messages().Show(TMsgKind::Warning, kNewProjectHidden, TMsgButtons::Ok);
    return;
  }
  TfrmProject dialog(&fParts.dialogs.Owner());
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return;
  QString title = dialog.Title();
  if (title.isEmpty()) title = QStringLiteral("NEW PROJECT");
  // The caption is stored in its ANSI form, and the label quotes that same form.
  fParts.undo.Record(QStringLiteral("New Project %1").arg(TTreeUndo::Quoted(text::ToAnsi(title))),
                     [&](TTreeChange& change) {
                       change.Inserted(fParts.tree.AddProjectNode(text::ToAnsi(title)));
                     });
  fParts.markModified();
}

void TTreeEditing::mnuNewItemClick() {
  if (fParts.pane.MemoHidden()) {
    fParts.dialogs.Messages().Show(TMsgKind::Warning, kNewItemHidden, TMsgButtons::Ok);
    return;
  }
  TDocNode* selected = fParts.tree.Selected();
  // The new item goes under the selected node, and the command counts only while the tree has the
  // focus.
  if (fParts.dialogs.Owner().focusWidget() != &fParts.TV1 || !selected) return;
  TfrmItem dialog(&fParts.dialogs.Owner());
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return;
  QString title = dialog.Title();
  auto page = std::make_unique<TPage>();
  if (title.isEmpty()) title = QStringLiteral("NEW ITEM");
  TDocNode* node = nullptr;
  // Record runs the function before it returns; `node` is set by then and used below.
  fParts.undo.Record(QStringLiteral("New Item %1").arg(TTreeUndo::Quoted(text::ToAnsi(title))),
                     [&](TTreeChange& change) {
                       node =
                           fParts.tree.AppendNode(selected, text::ToAnsi(title), std::move(page));
                       change.Inserted(node);
                     });
  fParts.tree.Select(node);
  fParts.TV1.expand(fParts.model.IndexOf(selected));
  // Typing goes straight into the new item. The next New Item needs the focus back in the tree.
  fParts.Memo1.setFocus();
  fParts.markModified();
}

void TTreeEditing::mnuDelItemClick() {
  TDocNode* selected = fParts.tree.Selected();
  if (fParts.dialogs.Owner().focusWidget() != &fParts.TV1 || !selected) return;
  if (fParts.dialogs.Messages().Show(TMsgKind::Warning, kDeleteQuestion, TMsgButtons::OkCancel) !=
      TMsgResult::Ok)
    return;
  // The label takes the caption while the node is still in the tree. The pane is dealt with only
  // after the removal.
  fParts.undo.Record(QStringLiteral("Delete %1").arg(TTreeUndo::Quoted(selected->Caption())),
                     [selected](TTreeChange& change) { change.Remove(selected); });
  fParts.pane.PaneAfterDelete();
  fParts.markModified();
}

void TTreeEditing::mnuRenameNodeClick() {
  TDocNode* selected = fParts.tree.Selected();
  if (!selected) return;
  // Only opens the editor in the tree; the new caption comes back through the model's handler to
  // TV1Edited.
  fParts.TV1.edit(fParts.model.IndexOf(selected));
}

void TTreeEditing::mnuSortedClick() {
  fParts.actions.mnuSorted->setChecked(true);
  fParts.actions.mnuUnsorted->setChecked(false);
  // The check mark says renames sort again, so the mode follows it.
  fSortByCaption = true;
  fParts.undo.Record(QStringLiteral("Sort"), [this](TTreeChange& change) {
    change.Reorder([this] {
      fParts.tree.SortAll(
          [this](const std::string& a, const std::string& b) { return CompareCaptions(a, b); });
    });
  });
}

void TTreeEditing::mnuUnsortedClick() {
  // The nodes stay in the order they have; only later renames stop sorting.
  fParts.actions.mnuSorted->setChecked(false);
  fParts.actions.mnuUnsorted->setChecked(true);
  fSortByCaption = false;
}

int TTreeEditing::CompareCaptions(const std::string& a, const std::string& b) const {
  // Captions are decoded from ANSI first, so the collator compares characters by the locale's
  // rules and not bytes.
  return fCollator.compare(text::FromAnsi(a), text::FromAnsi(b));
}

void TTreeEditing::mnuMoveUpClick() { MoveSelected(-1, QStringLiteral("Move Up")); }

void TTreeEditing::mnuMoveDownClick() { MoveSelected(1, QStringLiteral("Move Down")); }

// `by` is -1 or 1. Among three siblings, moving the first up gives index -1 and moving the last
// down gives 3; both are outside 0 to 2 and nothing happens.
void TTreeEditing::MoveSelected(int by, const QString& command) {
  TDocNode* node = fParts.tree.Selected();
  if (!node) return;
  const int index = node->Index() + by;
  if (index < 0 || index >= fParts.tree.ChildCount(node->Parent())) return;
  fParts.undo.Record(QStringLiteral("%1 %2").arg(command, TTreeUndo::Quoted(node->Caption())),
                     [&](TTreeChange& change) { change.MoveAmongSiblings(node, index); });
  // The index is asked for anew because the node now sits in another row.
  fParts.TV1.scrollTo(fParts.model.IndexOf(node));
  fParts.markModified();
}

void TTreeEditing::UpdateMoveActions() {
  const TDocNode* node = fParts.tree.Selected();
  const TTreeActions& a = fParts.actions;
  // Applies the same limits as MoveSelected: with three siblings, the node at index 2 has Move
  // Down disabled. With nothing selected both are off.
  if (a.popMoveUp) a.popMoveUp->setEnabled(node && node->Index() > 0);
  if (a.popMoveDown)
    a.popMoveDown->setEnabled(node && node->Index() + 1 < fParts.tree.ChildCount(node->Parent()));
}

// ---- Rename ---------------------------------------------------------------------------

void TTreeEditing::TV1Edited(TDocNode* node, const std::string& caption) {
  fParts.markModified();
  // The label is built before SetCaption and so shows the old caption. Renaming and the sorting
  // that follows share one record, so they are undone together.
  fParts.undo.Record(QStringLiteral("Rename %1").arg(TTreeUndo::Quoted(node->Caption())),
                     [&](TTreeChange& change) {
                       change.SetCaption(node, caption);
                       if (fSortByCaption) change.Reorder([&] { SortAfterRename(node); });
                     });
}

void TTreeEditing::SortAfterRename(TDocNode* node) {
  auto compare = [this](const std::string& a, const std::string& b) {
    return CompareCaptions(a, b);
  };
  // A renamed project sorts the whole tree, a renamed item only its own siblings.
  if (node->IsProject()) {
    fParts.tree.SortAll(compare);
  } else {
    fParts.tree.SortChildren(node->Parent(), compare);
  }
}

// ---- Moving ---------------------------------------------------------------------------

void TTreeEditing::MoveSubtree(TDocNode* node, TDocNode* target) {
  // A target inside the moved subtree is refused: the copy would be placed within the very nodes
  // that are removed at the end. A null target passes this check, so TV1DragDrop rules it out
  // beforehand.
  if (!node || (target && target->IsSelfOrDescendantOf(node))) return;
  // The move leaves the pane unbound; an edit in it reaches its page first.
  fParts.pane.TakeInPendingText();
  fParts.pane.Unbind();

  fParts.undo.Record(
      QStringLiteral("Move %1").arg(TTreeUndo::Quoted(node->Caption())), [&](TTreeChange& change) {
        struct TJob {
          TDocNode* from;
          TDocNode* into;
        };
        // The first copy made is the subtree's root, the one reported as inserted.
        TDocNode* moved = nullptr;
        // Depth first, children in order, without recursion.
        std::vector<TJob> stack{{node, target}};
        while (!stack.empty()) {
          const TJob job = stack.back();
          stack.pop_back();
          std::unique_ptr<TPage> page;
          // A node without a page gets a copy without one.
          if (const TPage* old = job.from->Page()) page = std::make_unique<TPage>(old->Lines());
          TDocNode* copy = fParts.tree.AppendNode(job.into, job.from->Caption(), std::move(page));
          if (!moved) moved = copy;
          // Pushed last to first because the stack hands back the newest job first. For children
          // A, B and C, A is popped first and its whole subtree is copied before B, so each
          // AppendNode keeps the old order.
          for (int i = job.from->Count() - 1; i >= 0; --i)
            stack.push_back({job.from->Child(i), copy});
        }
        // The original goes only after the whole subtree is copied, since the loop reads from it.
        // Both steps belong to one record, so undo takes back the move as a whole.
        change.Inserted(moved);
        change.Remove(node);
      });
}

// ---- Dragging -------------------------------------------------------------------------

QModelIndex TTreeEditing::NodeAt(const QPoint& pos) const {
  QTreeView* tree = &fParts.TV1;
  const QModelIndex index = tree->indexAt(pos);
  if (!index.isValid()) return {};
  // Only the icon and the caption count, not the space to their right.
  const QRect row = tree->visualRect(index);
  // With a row starting at 20 and 300 wide and a size hint of 80, x from 20 to 99 hits the node,
  // while x = 150 counts as empty space.
  const int width = std::min(tree->sizeHintForIndex(index).width(), row.width());
  return QRect(row.left(), row.top(), width, row.height()).contains(pos) ? index : QModelIndex();
}

TDocNode* TTreeEditing::DropTarget() const {
  // The persistent index turns invalid if its row is removed, and there is then no target.
  return fDropTarget.isValid() ? fParts.model.NodeOf(fDropTarget) : nullptr;
}

void TTreeEditing::TV1MouseDown(const QMouseEvent& event) {
  // Forgets an earlier press first, so a press that doesn't qualify can't start a drag with the
  // old node.
  fPressIndex = QPersistentModelIndex();
  // Only the left button drags: it also selects the pressed node, which the drop moves.
  if (event.button() != Qt::LeftButton) return;
  const QModelIndex index = NodeAt(event.position().toPoint());
  const TDocNode* node = fParts.model.NodeOf(index);
  // Projects can't be dragged, only the nodes below them.
  if (!node || node->IsProject()) return;
  fPressIndex = index;
  fPressPos = event.position().toPoint();
}

// True keeps the event from the view. That is so for as long as a press on a draggable node is
// pending.
bool TTreeEditing::TV1MouseMove(const QMouseEvent& event) {
  if (!fPressIndex.isValid()) return false;
  // The button is up although no release came through here, so the press is dropped and the view
  // gets the move.
  if (!(event.buttons() & Qt::LeftButton)) {
    fPressIndex = QPersistentModelIndex();
    return false;
  }
  // Below the threshold the press is still an ordinary click; the view must not drag-select.
  if ((event.position().toPoint() - fPressPos).manhattanLength() >=
      QApplication::startDragDistance())
    StartDrag();
  return true;
}

void TTreeEditing::StartDrag() {
  // The press is cleared before the drag runs its own event loop, so mouse moves handled meanwhile
  // can't start a second drag.
  const QPersistentModelIndex dragged = fPressIndex;
  fPressIndex = QPersistentModelIndex();
  if (!dragged.isValid()) return;

  auto* drag = new QDrag(&fParts.TV1);
  auto* mime = new QMimeData;
  mime->setData(kNodeMime, QByteArray());
  drag->setMimeData(mime);
  const auto icon = fParts.model.data(dragged, Qt::DecorationRole).value<QIcon>();
  drag->setPixmap(icon.pixmap(16, 16));

  // The event filter takes drops only while this is set, and the drop itself is handled inside the
  // runner's call.
  fDragging = true;
  fDropTarget = QPersistentModelIndex();
  fDragRunner(*drag);
  fDragging = false;
  // Cleared before the repaint, so the delegate paints the last target without its highlight.
  fDropTarget = QPersistentModelIndex();
  fParts.TV1.viewport()->update();
  drag->deleteLater();
}

void TTreeEditing::TV1DragOver(const QPoint& pos) {
  // Over empty space the node highlighted last stays the target.
  const QModelIndex index = fParts.TV1.indexAt(pos);
  // Repaints only when the target changes, not on every mouse move.
  if (index.isValid() && index != fDropTarget) {
    fDropTarget = index;
    fParts.TV1.viewport()->update();
  }
}

void TTreeEditing::TV1DragDrop() {
  // The node to move is the selected one: the press was passed on to the view, which selected it.
  TDocNode* selected = fParts.tree.Selected();
  if (!selected) return;
  // A drop with nothing highlighted would make the item a project whose page is never shown
  // or stored again: refused.
  TDocNode* target = DropTarget();
  if (!target) return;
  // Dropping a node on itself or on one of its own descendants leaves it where it is.
  if (!target->IsSelfOrDescendantOf(selected)) MoveSubtree(selected, target);
  fParts.markModified();
}

bool TTreeEditing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fParts.TV1.viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      TV1MouseDown(*static_cast<QMouseEvent*>(event));
      // The view must see the press too, since it selects the node that a drop will move.
      return false;
    case QEvent::MouseMove:
      return TV1MouseMove(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      fPressIndex = QPersistentModelIndex();
      return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Internal moves only: a drag that this tree started.
      auto* drop = static_cast<QDropEvent*>(event);
      // A drag from elsewhere, even one with the same format, finds fDragging false and is turned
      // away here. It is still reported as handled, so the view doesn't try to take it.
      if (!fDragging || !drop->mimeData() || !drop->mimeData()->hasFormat(kNodeMime)) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::MoveAction);
      drop->accept();
      if (event->type() == QEvent::Drop) {
        // Uses the target highlighted last, not the drop's own position, so the node lands where
        // the user saw the highlight.
        TV1DragDrop();
      } else {
        TV1DragOver(drop->position().toPoint());
      }
      return true;
    }
    case QEvent::DragLeave:
      // Kept from the view; the target stays, and a drag that comes back over empty space still
      // has it.
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace nv
