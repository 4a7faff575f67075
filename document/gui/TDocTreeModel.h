// The Qt item model over the core document tree. The core tree owns the nodes; this model
// only mirrors it, bracketing every change it hears of with the begin/end calls.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "document/model/TDocTree.h"

class QTreeView;

namespace nv {

class TDocTreeModel final : public QAbstractItemModel, private TDocTreeObserver {
  Q_OBJECT

 public:
  // `images` is the image list: one picture per node image index.
  TDocTreeModel(TDocTree& tree, std::vector<QIcon> images, QObject* parent = nullptr);
  ~TDocTreeModel() override;

  TDocTree& Tree() const { return fTree; }
  TDocNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TDocNode* node) const;
  // True between the begin and end calls of a structural change.
  bool InStructuralChange() const { return fChanging; }

  // Called when an in-place edit is accepted, instead of storing the caption here.
  void SetEditedHandler(std::function<void(TDocNode*, const std::string&)> handler) {
    fOnEdited = std::move(handler);
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The core tree's selection changed; the view should follow.
  void CurrentNodeChanged(const QModelIndex& selected);

 private:
  void NodeAboutToBeInserted(TDocNode* parent, int index) override;
  void NodeInserted(TDocNode* node) override;
  void NodeAboutToBeRemoved(TDocNode* node) override;
  void NodeRemoved(TDocNode* parent, int index) override;
  void NodeChanged(TDocNode* node) override;
  void ChildrenAboutToBeReordered() override;
  void ChildrenReordered() override;
  void SelectionChanged(TDocNode* selected) override;
  // A document being read is taken in as one reset, whatever its size.
  void BulkInsertBegins() override;
  void BulkInsertEnded() override;

  QIcon IconFor(const TDocNode* node) const;

  TDocTree& fTree;
  std::vector<QIcon> fImages;
  mutable std::map<std::pair<int, int>, QIcon> fIcons;
  std::function<void(TDocNode*, const std::string&)> fOnEdited;
  bool fChanging = false;
  bool fBulk = false;
  std::vector<TDocNode*> fPersistentNodes;
};

// Keeps a tree view's current item and the core tree's selection the same.
void BindSelection(QTreeView& view, TDocTreeModel& model);

// Makes `node` the view's current item, expanding its parents and scrolling it into view.
void ShowNode(QTreeView& view, TDocTreeModel& model, const TDocNode* node);

}  // namespace nv
