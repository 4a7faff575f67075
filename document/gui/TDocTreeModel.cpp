/*
 * Presents the core document tree to Qt views and passes changes both ways. Each index carries its
 * node's raw pointer, so no second copy of the structure is kept. The tree's observer calls come
 * in pairs, which become Qt's begin and end calls, and fChanging is true between them. During a
 * bulk insert, single insertions and selection changes are held back and replaced by one reset.
 * BindSelection ties a view's current item to the tree's selection, and ignores the view while
 * fChanging is set.
 */
#include "document/gui/TDocTreeModel.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include "platform/text/QtText.h"

namespace nv {
namespace {

const QSize kImageSize(16, 16);  // in the tree, at one pixel of the screen per point

}  // namespace

TDocTreeModel::TDocTreeModel(TDocTree& tree, std::vector<QIcon> images, QObject* parent)
    : QAbstractItemModel(parent), fTree(tree), fImages(std::move(images)) {
  fTree.AddObserver(this);
}

// The destructor still uses the tree, so the tree must outlive the model.
TDocTreeModel::~TDocTreeModel() { fTree.RemoveObserver(this); }

TDocNode* TDocTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TDocNode*>(index.internalPointer()) : nullptr;
}

// A null node gives the invalid index, which Qt reads as the root; NodeOf turns it back into null.
// The row is the node's position at this moment, so the result goes stale when its siblings move.
QModelIndex TDocTreeModel::IndexOf(const TDocNode* node) const {
  if (!node) return {};
  return createIndex(node->Index(), 0, const_cast<TDocNode*>(node));
}

QModelIndex TDocTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const TDocNode* p = NodeOf(parent);
  if (column != 0 || row < 0 || row >= fTree.ChildCount(p)) return {};
  return createIndex(row, 0, fTree.ChildAt(p, row));
}

QModelIndex TDocTreeModel::parent(const QModelIndex& child) const {
  const TDocNode* node = NodeOf(child);
  return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TDocTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return fTree.ChildCount(NodeOf(parent));
}

int TDocTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Icons are cached by image pair, so nodes with the same two numbers share one. With images 0 and
// 1, the icon shows picture 0 normally and picture 1 when selected. A number outside the list
// gives a null pixmap, which addPixmap ignores.
QIcon TDocTreeModel::IconFor(const TDocNode* node) const {
  const auto key = std::make_pair(node->ImageIndex(), node->SelectedIndex());
  auto it = fIcons.find(key);
  if (it != fIcons.end()) return it->second;
  auto image = [this](int i) { return i >= 0 && i < int(fImages.size()) ? fImages[i] : QIcon(); };
  // The node's two pictures in one icon, at the pixel densities of the screens of today.
  QIcon icon;
  for (const qreal density : {1.0, 2.0, 3.0}) {
    icon.addPixmap(image(key.first).pixmap(kImageSize, density), QIcon::Normal);
    icon.addPixmap(image(key.second).pixmap(kImageSize, density), QIcon::Selected);
  }
  return fIcons.emplace(key, icon).first->second;
}

QVariant TDocTreeModel::data(const QModelIndex& index, int role) const {
  const TDocNode* node = NodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return text::FromAnsi(node->Caption());
    case Qt::DecorationRole:
      return IconFor(node);
    default:
      return {};
  }
}

bool TDocTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TDocNode* node = NodeOf(index);
  if (!node || role != Qt::EditRole) return false;
  const std::string caption = text::ToAnsi(value.toString());
  // With a handler set, the model stores nothing itself: the new caption shows once the handler
  // changes the tree and NodeChanged is called.
  if (fOnEdited) {
    fOnEdited(node, caption);
  } else {
    fTree.SetCaption(node, caption);
  }
  return true;
}

Qt::ItemFlags TDocTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
         Qt::ItemIsDropEnabled;
}

// Must come before the tree changes, since Qt needs the old row count at beginInsertRows. A null
// parent means a top-level node.
void TDocTreeModel::NodeAboutToBeInserted(TDocNode* parent, int index) {
  if (fBulk) return;
  fChanging = true;
  beginInsertRows(IndexOf(parent), index, index);
}

void TDocTreeModel::NodeInserted(TDocNode*) {
  if (fBulk) return;
  endInsertRows();
  fChanging = false;
}

void TDocTreeModel::NodeAboutToBeRemoved(TDocNode* node) {
  fChanging = true;
  beginRemoveRows(IndexOf(node->Parent()), node->Index(), node->Index());
}

void TDocTreeModel::NodeRemoved(TDocNode*, int) {
  endRemoveRows();
  fChanging = false;
}

void TDocTreeModel::NodeChanged(TDocNode* node) {
  const QModelIndex index = IndexOf(node);
  emit dataChanged(index, index);
}

void TDocTreeModel::ChildrenAboutToBeReordered() {
  fChanging = true;
  // Emitted before the list is taken, because selection models and proxies create persistent
  // indexes in response and those have to be moved too.
  emit layoutAboutToBeChanged();
  fPersistentNodes.clear();
  for (const QModelIndex& index : persistentIndexList()) fPersistentNodes.push_back(NodeOf(index));
}

// Reordering changes rows but not node pointers, so each saved node yields its new index. The old
// and new lists are matched by position, which relies on the persistent indexes being the same as
// when the nodes were saved.
void TDocTreeModel::ChildrenReordered() {
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  for (TDocNode* node : fPersistentNodes) to.append(IndexOf(node));
  changePersistentIndexList(from, to);
  fPersistentNodes.clear();
  emit layoutChanged();
  fChanging = false;
}

void TDocTreeModel::SelectionChanged(TDocNode* selected) {
  if (!fBulk) emit CurrentNodeChanged(IndexOf(selected));
}

void TDocTreeModel::BulkInsertBegins() {
  fChanging = true;
  fBulk = true;
  beginResetModel();
}

void TDocTreeModel::BulkInsertEnded() {
  endResetModel();
  fBulk = false;
  fChanging = false;
  // The reset drops the view's current item, and selection changes were muted meanwhile, so the
  // final selection is sent once here.
  emit CurrentNodeChanged(IndexOf(fTree.Selected()));
}

// Call it after the view has been given its model: setModel replaces the selection model that the
// second connection listens to.
void BindSelection(QTreeView& view, TDocTreeModel& model) {
  QObject::connect(
      &model, &TDocTreeModel::CurrentNodeChanged, &view, [&view](const QModelIndex& index) {
        if (index.isValid()) {
          view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
          view.scrollTo(index);
        } else {
          view.selectionModel()->clear();
        }
      });
  QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &model,
                   [&model](const QModelIndex& current) {
                     // While rows are being removed Qt may move the current item by itself;
                     // passing that on would override the tree's own choice.
                     if (model.InStructuralChange()) return;  // the core tree decides then
                     model.Tree().Select(model.NodeOf(current));
                   });
}

void ShowNode(QTreeView& view, TDocTreeModel& model, const TDocNode* node) {
  const QModelIndex index = model.IndexOf(node);
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) view.expand(up);
  view.setCurrentIndex(index);
  view.scrollTo(index);
}

}  // namespace nv
