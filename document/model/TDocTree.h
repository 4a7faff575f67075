// The document tree: ordered projects and items, their pages, the selection, and the
// deletion rule. Observers (the GUI's item model, the page pane) hear of every change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/model/TDocNode.h"

namespace nv {

// Told of every change, so a view can follow. `parent` is none for the top level.
class TDocTreeObserver {
 public:
  virtual ~TDocTreeObserver() = default;
  virtual void NodeAboutToBeInserted(TDocNode* /*parent*/, int /*index*/) {}
  virtual void NodeInserted(TDocNode* /*node*/) {}
  // The node and all of its descendants are about to leave; `node` is still in place.
  virtual void NodeAboutToBeRemoved(TDocNode* /*node*/) {}
  virtual void NodeRemoved(TDocNode* /*parent*/, int /*index*/) {}
  // A node is leaving the tree (called once for each node of a removed subtree, deepest
  // first, before its page is freed).
  virtual void NodeLeaving(TDocNode* /*node*/) {}
  virtual void NodeChanged(TDocNode* /*node*/) {}
  virtual void ChildrenAboutToBeReordered() {}
  virtual void ChildrenReordered() {}
  virtual void SelectionChanged(TDocNode* /*selected*/) {}
  // ClearTree ran: whatever the tree held before is gone.
  virtual void TreeCleared() {}
  // Many nodes are about to be appended at once (a document being read), and have been. The
  // nodes are told one by one in between as well; a view may follow the whole instead.
  virtual void BulkInsertBegins() {}
  virtual void BulkInsertEnded() {}
};

class TDocTree {
 public:
  // Orders two captions: negative, zero or positive.
  using TCompare = std::function<int(const std::string&, const std::string&)>;

  TDocTree();
  ~TDocTree();
  TDocTree(const TDocTree&) = delete;
  TDocTree& operator=(const TDocTree&) = delete;

  void AddObserver(TDocTreeObserver* observer);
  void RemoveObserver(TDocTreeObserver* observer);
  // Called by the deletion rule for every node that leaves with a page (SetModified(true)).
  void SetModifiedHandler(std::function<void()> handler) { fOnModified = std::move(handler); }

  // Top level.
  int Count() const { return fRoot->Count(); }
  TDocNode* Child(int index) const { return fRoot->Child(index); }
  // The children of `parent`, or of the top level when `parent` is none.
  int ChildCount(const TDocNode* parent) const;
  TDocNode* ChildAt(const TDocNode* parent, int index) const;

  // Clears the selection, appends a project with images 2 and 3 and no page, selects it.
  TDocNode* AddProjectNode(std::string caption);
  // Appends an item under `parent` with images 0 and 1; the selection is unchanged.
  TDocNode* AddItemNode(std::string caption, TDocNode* parent, std::unique_ptr<TPage> page);
  // Appends a node at the end of `parent`'s children (the top level when none) without images.
  TDocNode* AppendNode(TDocNode* parent, std::string caption, std::unique_ptr<TPage> page);

  // Removes `node` with its subtree; the deletion rule runs for each node, deepest first.
  // When the selection leaves with it, the next sibling, else the previous one, else the
  // parent becomes selected.
  void Delete(TDocNode* node);
  // Takes `node` with its subtree and their pages out of the tree. Observers hear of it as of a
  // deletion, and the selection moves as it does for Delete; no deletion rule runs.
  TDetachedNode Detach(TDocNode* node);
  // Puts a detached subtree back as child `index` of `parent` (the top level when none).
  // REQUIRES: 0 <= index <= the number of children of `parent`.
  TDocNode* Attach(TDocNode* parent, int index, TDetachedNode node);

  // Clears the selection and deletes every node.
  void ClearTree();

  void SetCaption(TDocNode* node, std::string caption);

  // Stable sort of one sibling list (the top level when `parent` is none).
  void SortChildren(TDocNode* parent, const TCompare& compare);
  // Sorts the top level, then the children of every node that has children.
  void SortAll(const TCompare& compare);

  // Moves `node` to position `index` among its siblings. REQUIRES: `index` in range.
  void MoveAmongSiblings(TDocNode* node, int index);

  // The order of sibling lists: each parent (none for the top level) with its children.
  using TOrder = std::vector<std::pair<TDocNode*, std::vector<TDocNode*>>>;
  // The order of every list of two or more nodes.
  TOrder CaptureOrder() const;
  // Puts the lists of `order` back in that order; a list whose nodes are no longer all its
  // children is left as it is.
  void RestoreOrder(const TOrder& order);

  TDocNode* Selected() const { return fSelected; }
  void Select(TDocNode* node);

  // Brackets a bulk insert for the observers for the length of a scope.
  class TBulkInsert {
   public:
    explicit TBulkInsert(TDocTree& tree);
    ~TBulkInsert();
    TBulkInsert(const TBulkInsert&) = delete;
    TBulkInsert& operator=(const TBulkInsert&) = delete;

   private:
    TDocTree& fTree;
  };

  // Every node in tree order: each node followed by all of its descendants.
  std::vector<TDocNode*> TreeOrder() const;
  // The descendants of `top` in tree order (the same order within its subtree).
  static std::vector<TDocNode*> DescendantsInOrder(const TDocNode& top);
  // Number of nodes of every kind.
  int TotalCount() const { return fNodeCount; }

 private:
  TDocNode* Insert(TDocNode* parent, std::string caption, std::unique_ptr<TPage> page, int image,
                   int selectedImage);
  TDocNode* ParentOrRoot(TDocNode* parent) const { return parent ? parent : fRoot.get(); }
  TDocNode* SelectionAfterRemoving(const TDocNode* node) const;
  void Renumber(TDocNode* list, int from);
  void SortList(TDocNode* list, const TCompare& compare);
  template <typename F>
  void Notify(F&& f);

  std::unique_ptr<TDocNode> fRoot;
  TDocNode* fSelected = nullptr;
  int fNodeCount = 0;
  std::vector<TDocTreeObserver*> fObservers;
  std::function<void()> fOnModified;
};

}  // namespace nv
