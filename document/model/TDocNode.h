// One node of the document tree: a project at the top level, an item below it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/model/TPage.h"

namespace nv {

// Indexes into the tree's image list.
enum TNodeImage : int {
  imgItem = 0,         // closed yellow folder
  imgItemOpen = 1,     // open yellow folder
  imgProject = 2,      // closed blue folder
  imgProjectOpen = 3,  // open blue folder
};

class TDocNode;
class TDocTree;

// Frees a subtree bottom-up, so that no destructor recurses through a deep one.
struct TNodeDeleter {
  void operator()(TDocNode* node) const;
};
// A subtree taken out of the tree, with its pages.
using TDetachedNode = std::unique_ptr<TDocNode, TNodeDeleter>;

class TDocNode {
 public:
  TDocNode(const TDocNode&) = delete;
  TDocNode& operator=(const TDocNode&) = delete;

  const std::string& Caption() const { return fCaption; }
  TDocNode* Parent() const { return fParent; }
  bool IsProject() const { return fParent == nullptr; }

  int Count() const { return static_cast<int>(fChildren.size()); }
  TDocNode* Child(int index) const { return fChildren[static_cast<size_t>(index)].get(); }
  // Position among the siblings (the top level for a project).
  int Index() const { return fIndex; }
  // Number of ancestors: 0 for a project.
  int Level() const;
  // True when `ancestor` is this node or lies above it.
  bool IsSelfOrDescendantOf(const TDocNode* ancestor) const;

  int ImageIndex() const { return fImageIndex; }
  int SelectedIndex() const { return fSelectedIndex; }

  // The page, or none.
  TPage* Page() const { return fPage.get(); }

 private:
  friend class TDocTree;
  friend struct TNodeDeleter;
  TDocNode() = default;

  std::string fCaption;
  TDocNode* fParent = nullptr;
  std::vector<std::unique_ptr<TDocNode>> fChildren;
  int fIndex = 0;
  int fImageIndex = 0;
  int fSelectedIndex = 0;
  std::unique_ptr<TPage> fPage;
};

}  // namespace nv
