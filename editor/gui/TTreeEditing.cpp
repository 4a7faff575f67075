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
#include <initializer_list>
#include <vector>

#include "app/TfrmDocView.h"
#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TfrmItem.h"
#include "editor/gui/TfrmProject.h"
#include "platform/text/QtText.h"

namespace nv {
namespace {

const QString kNodeMime = QStringLiteral("application/x-norvane-tree-node");
constexpr const char* kNewProjectHidden =
    "Memo Pane is hidden.\nYou must unhide it before adding a new Project.";
constexpr const char* kNewItemHidden =
    "Memo Pane is hidden.\nYou must unhide it before adding a new Item.";
constexpr const char* kDeleteQuestion = "Delete this Item and any sub Projects/Items?";

// Paints the drop target of a running drag as highlighted.
class TDropHighlightDelegate final : public QStyledItemDelegate {
 public:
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

TTreeEditing::TTreeEditing(TfrmDocView& window)
    : QObject(&window),
      fWindow(window),
      fDragRunner([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
  setObjectName(QStringLiteral("TreeEditing"));
  fCollator = QCollator(QLocale());
  fCollator.setCaseSensitivity(Qt::CaseSensitive);

  TVPopup = new QMenu(&window);
  TVPopup->setObjectName(QStringLiteral("TVPopup"));
  auto popupItem = [this](const char* name, const QString& text) {
    QAction* action = TVPopup->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  popupItem("popNewProj", QStringLiteral("New Project"));
  popupItem("popNewItem", QStringLiteral("New Item"));
  TVPopup->addSeparator();
  popupItem("mnuToggleMemo", QStringLiteral("&Hide Text"));

  QTreeView* tree = window.TV1;
  connect(tree, &QWidget::customContextMenuRequested, this,
          [this, tree](const QPoint& pos) { TVPopup->popup(tree->viewport()->mapToGlobal(pos)); });

  auto connectAll = [this](std::initializer_list<const char*> names,
                           void (TTreeEditing::*handler)()) {
    for (const char* name : names) {
      if (auto* action = fWindow.findChild<QAction*>(QString::fromLatin1(name)))
        connect(action, &QAction::triggered, this, handler);
    }
  };
  connectAll({"mnuNewProject", "btnNewProject", "popNewProj"}, &TTreeEditing::mnuNewProjectClick);
  connectAll({"mnuNewItem", "btnNewItem", "popNewItem"}, &TTreeEditing::mnuNewItemClick);
  connectAll({"mnuDelItem", "btnDelItem"}, &TTreeEditing::mnuDelItemClick);
  connectAll({"mnuRenameNode", "btnRenameNode"}, &TTreeEditing::mnuRenameNodeClick);
  connectAll({"mnuSorted"}, &TTreeEditing::mnuSortedClick);
  connectAll({"mnuUnsorted"}, &TTreeEditing::mnuUnsortedClick);

  window.fTreeModel->SetEditedHandler(
      [this](TDocNode* node, const std::string& caption) { TV1Edited(node, caption); });

  tree->setItemDelegate(new TDropHighlightDelegate(*this, *window.fTreeModel, tree));
  tree->setDragEnabled(false);  // drags start here, from the mouse handlers
  tree->setAcceptDrops(true);
  tree->viewport()->setAcceptDrops(true);
  tree->viewport()->installEventFilter(this);
}

TTreeEditing::~TTreeEditing() { fWindow.fTreeModel->SetEditedHandler(nullptr); }

// ---- Commands -------------------------------------------------------------------------

void TTreeEditing::mnuNewProjectClick() {
  if (fWindow.fMemoHidden) {
    fWindow.MessageBox().Show(TMsgKind::Warning, kNewProjectHidden, TMsgButtons::Ok);
    return;
  }
  TfrmProject dialog(&fWindow);
  fWindow.CentreDialog(dialog);
  if (fWindow.Runner().Run(dialog) != QDialog::Accepted) return;
  QString title = dialog.Title();
  if (title.isEmpty()) title = QStringLiteral("NEW PROJECT");
  fWindow.fTree.AddProjectNode(text::ToAnsi(title));
  fWindow.SetModified(true);
}

void TTreeEditing::mnuNewItemClick() {
  if (fWindow.fMemoHidden) {
    fWindow.MessageBox().Show(TMsgKind::Warning, kNewItemHidden, TMsgButtons::Ok);
    return;
  }
  TDocNode* selected = fWindow.fTree.Selected();
  if (fWindow.focusWidget() != fWindow.TV1 || !selected) return;
  TfrmItem dialog(&fWindow);
  fWindow.CentreDialog(dialog);
  if (fWindow.Runner().Run(dialog) != QDialog::Accepted) return;
  QString title = dialog.Title();
  auto page = std::make_unique<TPage>();
  if (title.isEmpty()) title = QStringLiteral("NEW ITEM");
  TDocNode* node = fWindow.fTree.AppendNode(selected, text::ToAnsi(title), std::move(page));
  fWindow.fTree.Select(node);
  fWindow.TV1->expand(fWindow.fTreeModel->IndexOf(selected));
  fWindow.Memo1->setFocus();
  fWindow.SetModified(true);
}

void TTreeEditing::mnuDelItemClick() {
  TDocNode* selected = fWindow.fTree.Selected();
  if (fWindow.focusWidget() != fWindow.TV1 || !selected) return;
  if (fWindow.MessageBox().Show(TMsgKind::Warning, kDeleteQuestion, TMsgButtons::OkCancel) !=
      TMsgResult::Ok)
    return;
  fWindow.fTree.Delete(selected);
  fWindow.fPaneBinding->PaneAfterDelete();
  fWindow.SetModified(true);
}

void TTreeEditing::mnuRenameNodeClick() {
  TDocNode* selected = fWindow.fTree.Selected();
  if (!selected) return;
  fWindow.TV1->edit(fWindow.fTreeModel->IndexOf(selected));
}

void TTreeEditing::mnuSortedClick() {
  fWindow.findChild<QAction*>(QStringLiteral("mnuSorted"))->setChecked(true);
  fWindow.findChild<QAction*>(QStringLiteral("mnuUnsorted"))->setChecked(false);
  // The check mark says renames sort again, so the mode follows it.
  fSortByCaption = true;
  fWindow.fTree.SortAll(
      [this](const std::string& a, const std::string& b) { return CompareCaptions(a, b); });
}

void TTreeEditing::mnuUnsortedClick() {
  fWindow.findChild<QAction*>(QStringLiteral("mnuSorted"))->setChecked(false);
  fWindow.findChild<QAction*>(QStringLiteral("mnuUnsorted"))->setChecked(true);
  fSortByCaption = false;
}

int TTreeEditing::CompareCaptions(const std::string& a, const std::string& b) const {
  return fCollator.compare(text::FromAnsi(a), text::FromAnsi(b));
}

// ---- Rename ---------------------------------------------------------------------------

void TTreeEditing::TV1Edited(TDocNode* node, const std::string& caption) {
  fWindow.SetModified(true);
  fWindow.fTree.SetCaption(node, caption);
  if (fSortByCaption) SortAfterRename(node);
}

void TTreeEditing::SortAfterRename(TDocNode* node) {
  auto compare = [this](const std::string& a, const std::string& b) {
    return CompareCaptions(a, b);
  };
  if (node->IsProject()) {
    fWindow.fTree.SortAll(compare);
  } else {
    fWindow.fTree.SortChildren(node->Parent(), compare);
  }
}

// ---- Moving ---------------------------------------------------------------------------

void TTreeEditing::MoveSubtree(TDocNode* node, TDocNode* target) {
  if (!node || (target && target->IsSelfOrDescendantOf(node))) return;
  // The move leaves the pane unbound; an edit in it reaches its page first.
  if (fWindow.fPaneBinding->MustCommit()) fWindow.fPaneBinding->CommitPage();
  fWindow.fCurrentPage = nullptr;

  struct TJob {
    TDocNode* from;
    TDocNode* into;
  };
  // Depth first, children in order, without recursion.
  std::vector<TJob> stack{{node, target}};
  while (!stack.empty()) {
    const TJob job = stack.back();
    stack.pop_back();
    std::unique_ptr<TPage> page;
    if (const TPage* old = job.from->Page()) page = std::make_unique<TPage>(old->Lines());
    TDocNode* copy = fWindow.fTree.AppendNode(job.into, job.from->Caption(), std::move(page));
    for (int i = job.from->Count() - 1; i >= 0; --i) stack.push_back({job.from->Child(i), copy});
  }
  fWindow.fTree.Delete(node);
}

// ---- Dragging -------------------------------------------------------------------------

QModelIndex TTreeEditing::NodeAt(const QPoint& pos) const {
  QTreeView* tree = fWindow.TV1;
  const QModelIndex index = tree->indexAt(pos);
  if (!index.isValid()) return {};
  // Only the icon and the caption count, not the space to their right.
  const QRect row = tree->visualRect(index);
  const int width = std::min(tree->sizeHintForIndex(index).width(), row.width());
  return QRect(row.left(), row.top(), width, row.height()).contains(pos) ? index : QModelIndex();
}

TDocNode* TTreeEditing::DropTarget() const {
  return fDropTarget.isValid() ? fWindow.fTreeModel->NodeOf(fDropTarget) : nullptr;
}

void TTreeEditing::TV1MouseDown(const QMouseEvent& event) {
  fPressIndex = QPersistentModelIndex();
  // Only the left button drags: it also selects the pressed node, which the drop moves.
  if (event.button() != Qt::LeftButton) return;
  const QModelIndex index = NodeAt(event.position().toPoint());
  const TDocNode* node = fWindow.fTreeModel->NodeOf(index);
  if (!node || node->IsProject()) return;
  fPressIndex = index;
  fPressPos = event.position().toPoint();
}

bool TTreeEditing::TV1MouseMove(const QMouseEvent& event) {
  if (!fPressIndex.isValid()) return false;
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
  const QPersistentModelIndex dragged = fPressIndex;
  fPressIndex = QPersistentModelIndex();
  if (!dragged.isValid()) return;

  auto* drag = new QDrag(fWindow.TV1);
  auto* mime = new QMimeData;
  mime->setData(kNodeMime, QByteArray());
  drag->setMimeData(mime);
  const auto icon = fWindow.fTreeModel->data(dragged, Qt::DecorationRole).value<QIcon>();
  drag->setPixmap(icon.pixmap(16, 16));

  fDragging = true;
  fDropTarget = QPersistentModelIndex();
  fDragRunner(*drag);
  fDragging = false;
  fDropTarget = QPersistentModelIndex();
  fWindow.TV1->viewport()->update();
  drag->deleteLater();
}

void TTreeEditing::TV1DragOver(const QPoint& pos) {
  // Over empty space the node highlighted last stays the target.
  const QModelIndex index = fWindow.TV1->indexAt(pos);
  if (index.isValid() && index != fDropTarget) {
    fDropTarget = index;
    fWindow.TV1->viewport()->update();
  }
}

void TTreeEditing::TV1DragDrop() {
  TDocNode* selected = fWindow.fTree.Selected();
  if (!selected) return;
  // A drop with nothing highlighted would make the item a project whose page is never shown
  // or stored again: refused.
  TDocNode* target = DropTarget();
  if (!target) return;
  if (!target->IsSelfOrDescendantOf(selected)) MoveSubtree(selected, target);
  fWindow.SetModified(true);
}

bool TTreeEditing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fWindow.TV1->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      TV1MouseDown(*static_cast<QMouseEvent*>(event));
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
      if (!fDragging || !drop->mimeData() || !drop->mimeData()->hasFormat(kNodeMime)) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::MoveAction);
      drop->accept();
      if (event->type() == QEvent::Drop) {
        TV1DragDrop();
      } else {
        TV1DragOver(drop->position().toPoint());
      }
      return true;
    }
    case QEvent::DragLeave:
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace nv
