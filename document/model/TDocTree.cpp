/*
 * Keeps nodes under a hidden root whose child lists own them, and tells observers of changes. A
 * null parent stands for the top level, and the root itself is not stored as a node's fParent. An
 * insertion, removal or reordering is announced, carried out on the child list with fIndex and
 * fNodeCount brought up to date, and then announced as done. Delete is Detach followed by the
 * modified handler. Walks over the tree use loops and explicit stacks, so a deep tree costs heap
 * rather than call stack.
 */
#include "document/model/TDocTree.h"

#include <algorithm>
#include <array>

namespace nv {

int TDocNode::Level() const {
  int level = 0;
  for (const TDocNode* p = fParent; p; p = p->fParent) ++level;
  return level;
}

// Climbs from this node to its project. A null `ancestor` gives false, since the loop stops before
// it compares null.
bool TDocNode::IsSelfOrDescendantOf(const TDocNode* ancestor) const {
  for (const TDocNode* p = this; p; p = p->fParent) {
    if (p == ancestor) return true;
  }
  return false;
}

TDocTree::TDocTree() : fRoot(new TDocNode) {}

TDocTree::~TDocTree() {
  // Quietly, since observers and handlers may already be gone, and without recursion: each
  // node is freed once its children have been taken from it.
  std::vector<std::unique_ptr<TDocNode>> pending = std::move(fRoot->fChildren);
  while (!pending.empty()) {
    // The node dies at the end of each round. By then its child pointers have been moved to
    // `pending`, so its destructor has no subtree left to descend into.
    std::unique_ptr<TDocNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->fChildren) pending.push_back(std::move(child));
  }
}

// Over a copy of the list, which an observer may change; the usual few are copied to the stack,
// for a document read tells every observer of every node.
template <typename F>
void TDocTree::Notify(F&& f) {
  // Up to eight observers fit in the array on the stack; from nine on the list is copied to the
  // heap.
  constexpr size_t kFew = 8;
  if (fObservers.size() > kFew) {
    for (TDocTreeObserver* o : std::vector<TDocTreeObserver*>(fObservers)) f(*o);
    return;
  }
  std::array<TDocTreeObserver*, kFew> few;
  // Taken before the first call, because `f` may add or remove observers. One added meanwhile is
  // first told of the next change; one removed meanwhile is still called in this round, so it must
  // live until the round ends.
  const size_t count = fObservers.size();
  std::copy(fObservers.begin(), fObservers.end(), few.begin());
  for (size_t i = 0; i < count; ++i) f(*few[i]);
}

// The tree does not own the observer, and one added twice is told twice.
void TDocTree::AddObserver(TDocTreeObserver* observer) { fObservers.push_back(observer); }

// The end is announced by the destructor, so it also comes when the scope is left by an exception.
// The tree must outlive this object.
TDocTree::TBulkInsert::TBulkInsert(TDocTree& tree) : fTree(tree) {
  fTree.Notify([](TDocTreeObserver& o) { o.BulkInsertBegins(); });
}

TDocTree::TBulkInsert::~TBulkInsert() {
  fTree.Notify([](TDocTreeObserver& o) { o.BulkInsertEnded(); });
}

void TDocTree::RemoveObserver(TDocTreeObserver* observer) {
  // Drops every entry equal to `observer`; an unknown one changes nothing.
  fObservers.erase(std::remove(fObservers.begin(), fObservers.end(), observer), fObservers.end());
}

int TDocTree::ChildCount(const TDocNode* parent) const {
  return parent ? parent->Count() : fRoot->Count();
}

TDocNode* TDocTree::ChildAt(const TDocNode* parent, int index) const {
  return parent ? parent->Child(index) : fRoot->Child(index);
}

TDocNode* TDocTree::Insert(TDocNode* parent, std::string caption, std::unique_ptr<TPage> page,
                           int image, int selectedImage) {
  TDocNode* list = ParentOrRoot(parent);
  const int index = list->Count();
  Notify([&](TDocTreeObserver& o) { o.NodeAboutToBeInserted(parent, index); });
  std::unique_ptr<TDocNode> node(new TDocNode);
  node->fCaption = std::move(caption);
  // Stays null for a project, although the root's list holds it; IsProject, Level and the upward
  // walks rely on that.
  node->fParent = parent;
  node->fIndex = index;
  node->fImageIndex = image;
  node->fSelectedIndex = selectedImage;
  node->fPage = std::move(page);
  TDocNode* raw = node.get();
  list->fChildren.push_back(std::move(node));
  // Counted before NodeInserted, so observers already see the new total.
  ++fNodeCount;
  Notify([&](TDocTreeObserver& o) { o.NodeInserted(raw); });
  return raw;
}

TDocNode* TDocTree::AddProjectNode(std::string caption) {
  // Makes no call to observers when nothing was selected.
  Select(nullptr);
  TDocNode* node = Insert(nullptr, std::move(caption), nullptr, imgProject, imgProjectOpen);
  Select(node);
  return node;
}

TDocNode* TDocTree::AddItemNode(std::string caption, TDocNode* parent,
                                std::unique_ptr<TPage> page) {
  return Insert(parent, std::move(caption), std::move(page), imgItem, imgItemOpen);
}

TDocNode* TDocTree::AppendNode(TDocNode* parent, std::string caption, std::unique_ptr<TPage> page) {
  return Insert(parent, std::move(caption), std::move(page), 0, 0);
}

// Must run while `node` is still in its list, for it reads the siblings by fIndex. With a, b, c in
// a list, removing a gives b and removing c gives b; removing an only child gives the parent,
// which is null for a project. A selection outside the subtree is returned unchanged.
TDocNode* TDocTree::SelectionAfterRemoving(const TDocNode* node) const {
  if (!fSelected || !fSelected->IsSelfOrDescendantOf(node)) return fSelected;
  const TDocNode* list = node->fParent ? node->fParent : fRoot.get();
  if (node->fIndex + 1 < list->Count()) return list->Child(node->fIndex + 1);
  if (node->fIndex > 0) return list->Child(node->fIndex - 1);
  return node->fParent;
}

// Restores the invariant that fIndex equals the position in the list. Entries before `from` have
// not moved and are left alone.
void TDocTree::Renumber(TDocNode* list, int from) {
  for (int i = from; i < list->Count(); ++i) list->fChildren[static_cast<size_t>(i)]->fIndex = i;
}

// Every node of the subtree of `node`, each before its descendants.
static std::vector<TDocNode*> SubtreeOf(TDocNode* node) {
  std::vector<TDocNode*> order;
  for (std::vector<TDocNode*> stack{node}; !stack.empty();) {
    TDocNode* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    // Children are pushed first to last and so popped last to first. For P with child a holding a1
    // and a2 the result is P, a, a2, a1; callers that read it backwards get a1, a2, a, P, with
    // children before parents.
    for (int i = 0; i < n->Count(); ++i) stack.push_back(n->Child(i));
  }
  return order;
}

void TNodeDeleter::operator()(TDocNode* node) const {
  if (!node) return;
  const std::vector<TDocNode*> order = SubtreeOf(node);
  // Going backwards, each cleared list holds only nodes whose own lists are already empty, so
  // every destructor frees a single level.
  for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->fChildren.clear();
  delete node;
}

TDetachedNode TDocTree::Detach(TDocNode* node) {
  TDocNode* nextSelection = SelectionAfterRemoving(node);
  // Dropped before observers are told, so that Selected() does not return a node that is on its
  // way out.
  if (fSelected && fSelected->IsSelfOrDescendantOf(node)) fSelected = nullptr;

  Notify([&](TDocTreeObserver& o) { o.NodeAboutToBeRemoved(node); });
  // Collected while the subtree is in place; its size is also what fNodeCount loses below.
  const std::vector<TDocNode*> order = SubtreeOf(node);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    Notify([&](TDocTreeObserver& o) { o.NodeLeaving(*it); });

  TDocNode* parent = node->fParent;
  TDocNode* list = ParentOrRoot(parent);
  const int index = node->fIndex;
  // Ownership passes to a pointer with TNodeDeleter. The list keeps a null entry until the erase
  // on the next line. The detached node's fParent and fIndex keep their old values until Attach
  // sets them.
  TDetachedNode owned(list->fChildren[static_cast<size_t>(index)].release());
  list->fChildren.erase(list->fChildren.begin() + index);
  fNodeCount -= static_cast<int>(order.size());
  Renumber(list, index);
  Notify([&](TDocTreeObserver& o) { o.NodeRemoved(parent, index); });

  // Comes last, so observers of the selection see a tree that is already renumbered.
  if (nextSelection != fSelected) Select(nextSelection);
  return owned;
}

TDocNode* TDocTree::Attach(TDocNode* parent, int index, TDetachedNode node) {
  TDocNode* list = ParentOrRoot(parent);
  Notify([&](TDocTreeObserver& o) { o.NodeAboutToBeInserted(parent, index); });
  TDocNode* raw = node.get();
  raw->fParent = parent;
  list->fChildren.insert(list->fChildren.begin() + index,
                         std::unique_ptr<TDocNode>(node.release()));
  // Counts the whole subtree, not just its top. Renumber then gives the top its fIndex; inside the
  // subtree the positions never changed.
  fNodeCount += static_cast<int>(SubtreeOf(raw).size());
  Renumber(list, index);
  Notify([&](TDocTreeObserver& o) { o.NodeInserted(raw); });
  return raw;
}

// The deletion rule: every node that leaves with a page marks the document modified.
void TDocTree::Delete(TDocNode* node) {
  // `gone` keeps the pages alive for the loop below and frees the subtree on return. The handler
  // therefore runs after observers have heard of the removal, once for each page: three nodes with
  // pages give three calls.
  TDetachedNode gone = Detach(node);
  for (TDocNode* n : SubtreeOf(gone.get())) {
    if (n->fPage && fOnModified) fOnModified();
  }
}

void TDocTree::ClearTree() {
  // With no selection left, the deletions below do not move it from project to project. They take
  // the last project each time, so no sibling needs a new index.
  Select(nullptr);
  while (Count() > 0) Delete(Child(Count() - 1));
  Notify([](TDocTreeObserver& o) { o.TreeCleared(); });
}

void TDocTree::SetCaption(TDocNode* node, std::string caption) {
  node->fCaption = std::move(caption);
  Notify([&](TDocTreeObserver& o) { o.NodeChanged(node); });
}

void TDocTree::SortList(TDocNode* list, const TCompare& compare) {
  // Only the owning pointers move, so node addresses held elsewhere stay valid.
  std::stable_sort(
      list->fChildren.begin(), list->fChildren.end(),
      [&](const auto& a, const auto& b) { return compare(a->fCaption, b->fCaption) < 0; });
  Renumber(list, 0);
}

void TDocTree::SortChildren(TDocNode* parent, const TCompare& compare) {
  Notify([](TDocTreeObserver& o) { o.ChildrenAboutToBeReordered(); });
  SortList(ParentOrRoot(parent), compare);
  Notify([](TDocTreeObserver& o) { o.ChildrenReordered(); });
}

void TDocTree::SortAll(const TCompare& compare) {
  Notify([](TDocTreeObserver& o) { o.ChildrenAboutToBeReordered(); });
  SortList(fRoot.get(), compare);
  // TreeOrder returns a copy of the pointers, so sorting lists during the loop does not disturb
  // it. One pair of notifications covers all levels.
  for (TDocNode* node : TreeOrder()) {
    if (node->Count() > 0) SortList(node, compare);
  }
  Notify([](TDocTreeObserver& o) { o.ChildrenReordered(); });
}

void TDocTree::MoveAmongSiblings(TDocNode* node, int index) {
  auto& children = ParentOrRoot(node->fParent)->fChildren;
  const auto from = children.begin() + node->fIndex;
  const auto to = children.begin() + index;
  Notify([](TDocTreeObserver& o) { o.ChildrenAboutToBeReordered(); });
  // Rotating only the span between the two places keeps the others in order. In a, b, c, d, moving
  // 3 to 0 gives d, a, b, c, and moving 0 to 3 gives b, c, d, a. Equal places take the second
  // branch, which then changes nothing.
  if (to < from) {
    std::rotate(to, from, from + 1);
  } else {
    std::rotate(from, from + 1, to + 1);
  }
  Renumber(ParentOrRoot(node->fParent), 0);
  Notify([](TDocTreeObserver& o) { o.ChildrenReordered(); });
}

TDocTree::TOrder TDocTree::CaptureOrder() const {
  TOrder order;
  auto capture = [&order](TDocNode* parent, const TDocNode* list) {
    // A list of fewer than two nodes has only one order, so it is not recorded.
    if (list->Count() < 2) return;
    std::vector<TDocNode*> children;
    for (const auto& child : list->fChildren) children.push_back(child.get());
    order.emplace_back(parent, std::move(children));
  };
  capture(nullptr, fRoot.get());
  for (TDocNode* node : TreeOrder()) capture(node, node);
  return order;
}

void TDocTree::RestoreOrder(const TOrder& order) {
  Notify([](TDocTreeObserver& o) { o.ChildrenAboutToBeReordered(); });
  for (const auto& [parent, children] : order) {
    TDocNode* list = ParentOrRoot(parent);
    // Each node must still hold its own place in this list, and only once.
    std::vector<bool> seen(static_cast<size_t>(list->Count()), false);
    // The lengths are compared first, so when they differ no child pointer is followed.
    const bool same = static_cast<int>(children.size()) == list->Count() &&
                      std::all_of(children.begin(), children.end(), [&](const TDocNode* child) {
                        const auto at = static_cast<size_t>(child->fIndex);
                        // The bounds test must precede the two lookups that use `at`.
                        if (at >= seen.size() || seen[at] || list->fChildren[at].get() != child)
                          return false;
                        seen[at] = true;
                        return true;
                      });
    if (!same) continue;
    // Each owner is found through the old fIndex, so Renumber has to wait until the list is
    // replaced. The check above ensures that each entry is moved out exactly once and none is
    // lost.
    std::vector<std::unique_ptr<TDocNode>> reordered;
    for (TDocNode* child : children)
      reordered.push_back(std::move(list->fChildren[static_cast<size_t>(child->fIndex)]));
    list->fChildren = std::move(reordered);
    Renumber(list, 0);
  }
  Notify([](TDocTreeObserver& o) { o.ChildrenReordered(); });
}

void TDocTree::Select(TDocNode* node) {
  // Selecting the same node again is silent.
  if (node == fSelected) return;
  fSelected = node;
  Notify([&](TDocTreeObserver& o) { o.SelectionChanged(node); });
}

std::vector<TDocNode*> TDocTree::TreeOrder() const { return DescendantsInOrder(*fRoot); }

std::vector<TDocNode*> TDocTree::DescendantsInOrder(const TDocNode& top) {
  std::vector<TDocNode*> order;
  std::vector<TDocNode*> stack;
  // Pushed last to first, so that the first child is popped first and its whole subtree comes out
  // before the next sibling.
  for (int i = top.Count() - 1; i >= 0; --i) stack.push_back(top.Child(i));
  while (!stack.empty()) {
    TDocNode* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (int i = n->Count() - 1; i >= 0; --i) stack.push_back(n->Child(i));
  }
  return order;
}

}  // namespace nv
