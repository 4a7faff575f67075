/*
 * Keeps a command's changes to the tree as a list of small reversible edits and plays that list
 * forward or backward from a QUndoStack. TTreeChange gathers the edits while the command runs;
 * Record wraps them in a TStep and pushes it. On undo and redo the stack calls the step, which
 * hands itself to TTreeUndo::Apply to check the pages first and then run the edits. While
 * fChanging is set, notices from the tree are the undo's own and leave the stack alone. Edits keep
 * plain node pointers and indexes, so they hold true only when played in strict order.
 */
#include "editor/gui/TTreeUndo.h"

#include <QAction>
#include <QTreeView>
#include <algorithm>

#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TPaneBinding.h"
#include "platform/text/QtText.h"

namespace nv {

// One change of a step, which can be made again and taken back.
class TTreeChange::TEdit {
 public:
  virtual ~TEdit() = default;
  // False when the tree is no longer as this edit expects to find it going `forward`.
  virtual bool Fits(bool /*forward*/) const { return true; }
  // Makes the change again (forward) or takes it back; returns the node to show, or none.
  virtual TDocNode* Apply(TDocTree& tree, bool forward) = 0;
};

namespace {

// A subtree put into the tree (or taken out of it, when `inserted` is false) at one place.
class TPlaceEdit final : public TTreeChange::TEdit {
 public:
  // Parent and index are read here, so the node must be in the tree: after an insertion, before a
  // removal.
  TPlaceEdit(TDocNode* node, bool inserted)
      : fNode(node), fParent(node->Parent()), fIndex(node->Index()), fInserted(inserted) {}
  void Hold(TDetachedNode node) { fHeld = std::move(node); }

  TDocNode* Apply(TDocTree& tree, bool forward) override {
    // Undoing an insertion (false, true) and redoing a removal (true, false) take the subtree out;
    // the two equal pairs put it back.
    if (forward != fInserted) {
      fHeld = tree.Detach(fNode);
      return nullptr;
    }
    tree.Attach(fParent, fIndex, std::move(fHeld));
    return fNode;
  }

 private:
  TDocNode* fNode;
  TDocNode* fParent;
  int fIndex;
  bool fInserted;
  TDetachedNode fHeld;  // while the subtree is out of the tree
};

class TCaptionEdit final : public TTreeChange::TEdit {
 public:
  // A rename shows its node; a caption changed among others (Replace All) does not.
  TCaptionEdit(TDocNode* node, std::string before, bool show)
      : fNode(node), fShow(show), fBefore(std::move(before)), fAfter(node->Caption()) {}
  TDocNode* Apply(TDocTree& tree, bool forward) override {
    tree.SetCaption(fNode, forward ? fAfter : fBefore);
    return fShow ? fNode : nullptr;
  }

 private:
  TDocNode* fNode;
  bool fShow;
  std::string fBefore;
  std::string fAfter;
};

bool SamePage(const TPage& a, const TPage& b) {
  return a.AsStored() == b.AsStored() && a.Lines() == b.Lines();
}

class TPageEdit final : public TTreeChange::TEdit {
 public:
  // Copies the page as it is now, so this comes after the change; the node must have a page.
  TPageEdit(TDocNode* node, TPage before)
      : fNode(node), fBefore(std::move(before)), fAfter(*node->Page()) {}
  bool Fits(bool forward) const override {
    // With before "a" and after "b", an undo must find "b"; a page that now reads "c" does not
    // fit.
    return SamePage(*fNode->Page(), forward ? fBefore : fAfter);
  }
  TDocNode* Apply(TDocTree&, bool forward) override {
    *fNode->Page() = forward ? fAfter : fBefore;
    return nullptr;
  }

 private:
  TDocNode* fNode;
  TPage fBefore;  // stored form included
  TPage fAfter;
};

class TOrderEdit final : public TTreeChange::TEdit {
 public:
  TOrderEdit(TDocTree::TOrder before, TDocTree::TOrder after)
      : fBefore(std::move(before)), fAfter(std::move(after)) {}
  TDocNode* Apply(TDocTree& tree, bool forward) override {
    tree.RestoreOrder(forward ? fAfter : fBefore);
    return nullptr;
  }

 private:
  TDocTree::TOrder fBefore;
  TDocTree::TOrder fAfter;
};

class TSiblingEdit final : public TTreeChange::TEdit {
 public:
  // Made after the move, so fTo is the index the node really got, whatever was asked for.
  TSiblingEdit(TDocNode* node, int from) : fNode(node), fFrom(from), fTo(node->Index()) {}
  TDocNode* Apply(TDocTree& tree, bool forward) override {
    tree.MoveAmongSiblings(fNode, forward ? fTo : fFrom);
    return fNode;
  }

 private:
  TDocNode* fNode;
  int fFrom;
  int fTo;
};

}  // namespace

// ---- The changes of a step ------------------------------------------------------------

TTreeChange::TTreeChange(TDocTree& tree) : fTree(tree) {}

// Defined here because deleting the edits needs the full TEdit, which the header only declares.
TTreeChange::~TTreeChange() = default;

std::vector<std::unique_ptr<TTreeChange::TEdit>> TTreeChange::Take() { return std::move(fEdits); }

void TTreeChange::Inserted(TDocNode* node) {
  fEdits.push_back(std::make_unique<TPlaceEdit>(node, true));
}

void TTreeChange::Remove(TDocNode* node) {
  // Made before the detach, which ends the node's place that the edit has to read.
  auto edit = std::make_unique<TPlaceEdit>(node, false);
  edit->Hold(fTree.Detach(node));
  fEdits.push_back(std::move(edit));
}

void TTreeChange::SetCaption(TDocNode* node, std::string caption) {
  std::string before = node->Caption();
  fTree.SetCaption(node, std::move(caption));
  // Compares what the tree stored, not the argument, so a rename without effect leaves no edit.
  if (before != node->Caption())
    fEdits.push_back(std::make_unique<TCaptionEdit>(node, std::move(before), true));
}

void TTreeChange::CaptionChanged(TDocNode* node, std::string before) {
  if (before != node->Caption())
    fEdits.push_back(std::make_unique<TCaptionEdit>(node, std::move(before), false));
}

void TTreeChange::PageChanged(TDocNode* node, TPage before) {
  fEdits.push_back(std::make_unique<TPageEdit>(node, std::move(before)));
}

void TTreeChange::Reorder(const std::function<void()>& reorder) {
  TDocTree::TOrder before = fTree.CaptureOrder();
  reorder();
  TDocTree::TOrder after = fTree.CaptureOrder();
  // Sorting a list already in order gives equal captures and so no edit.
  if (before != after) fEdits.push_back(std::make_unique<TOrderEdit>(before, after));
}

void TTreeChange::MoveAmongSiblings(TDocNode* node, int index) {
  const int from = node->Index();
  if (index == from) return;
  fTree.MoveAmongSiblings(node, index);
  fEdits.push_back(std::make_unique<TSiblingEdit>(node, from));
}

// ---- Steps ----------------------------------------------------------------------------

class TTreeUndo::TStep final : public QUndoCommand {
 public:
  TStep(TTreeUndo& owner, const QString& name,
        std::vector<std::unique_ptr<TTreeChange::TEdit>> edits)
      : QUndoCommand(name), fOwner(owner), fEdits(std::move(edits)) {}

  void undo() override { fOwner.Apply(*this, false); }
  void redo() override {
    // QUndoStack::push calls redo at once, when the tree already has the changes; fDone lets that
    // first call pass without playing them twice.
    if (fDone) return fOwner.Apply(*this, true);
    fDone = true;  // pushed after it was done
  }

  // All edits are asked before one is applied, so a misfit leaves the tree untouched.
  bool Fits(bool forward) const {
    return std::all_of(fEdits.begin(), fEdits.end(),
                       [forward](const auto& edit) { return edit->Fits(forward); });
  }
  // Returns the node to show, or none.
  TDocNode* Apply(TDocTree& tree, bool forward) {
    TDocNode* shown = nullptr;
    auto apply = [&](TTreeChange::TEdit& edit) {
      if (TDocNode* node = edit.Apply(tree, forward)) shown = node;
    };
    if (forward) {
      for (auto& edit : fEdits) apply(*edit);
    } else {
      // Last to first, so each index fits again. Taking B and then C out of A, B, C records index
      // 1 twice; going back, C returns at 1 and then B at 1, which gives A, B, C. First to last
      // would give A, C, B.
      for (auto it = fEdits.rbegin(); it != fEdits.rend(); ++it) apply(**it);
    }
    return shown;
  }

 private:
  TTreeUndo& fOwner;
  std::vector<std::unique_ptr<TTreeChange::TEdit>> fEdits;
  bool fDone = false;
};

TTreeUndo::TTreeUndo(TTreeUndoParts parts, const TCommandRouter& router)
    : fParts(std::move(parts)) {
  setObjectName(QStringLiteral("TreeUndo"));
  fParts.tree.AddObserver(this);
  connect(&fStack, &QUndoStack::indexChanged, this, &TTreeUndo::UpdateActions);
  router.Route(fParts.mnuUndoTree, [this] { Undo(); });
  router.Route(fParts.mnuRedoTree, [this] { Redo(); });
  UpdateActions();
}

TTreeUndo::~TTreeUndo() {
  fParts.tree.RemoveObserver(this);
  // The steps hold nodes out of the tree; they go without telling anyone.
  fChanging = true;
  // Clearing a filled stack emits indexChanged and so runs UpdateActions: the two menu actions
  // must still exist here.
  fStack.clear();
}

void TTreeUndo::Record(const QString& name, const std::function<void(TTreeChange&)>& change) {
  TTreeChange changes(fParts.tree);
  // Shared by both ways out, so an error still lowers fChanging and keeps the edits made so far.
  auto keep = [&] {
    fChanging = false;
    if (!changes.Empty()) fStack.push(new TStep(*this, name, changes.Take()));
    UpdateActions();
  };
  fChanging = true;
  try {
    change(changes);
  } catch (...) {
    keep();
    throw;
  }
  keep();
}

void TTreeUndo::Apply(TStep& step, bool forward) {
  // First, so that Fits sees text typed in the pane but not yet in its page.
  fParts.pane.TakeInPendingText();
  // QUndoStack moves its index after undo() or redo() returns, even when nothing was applied, so
  // the stack no longer matches the tree and all steps must go.
  if (!step.Fits(forward)) {
    fParts.messages.Show(TMsgKind::Warning,
                         text::ToAnsi(QStringLiteral("A page was changed after \u201c%1\u201d, so "
                                                     "it can no longer be undone or redone.")
                                          .arg(step.text())),
                         TMsgButtons::Ok);
    // Leaving the stack from inside one of its steps is queued.
    QMetaObject::invokeMethod(this, &TTreeUndo::Forget, Qt::QueuedConnection);
    return;
  }
  // Without this the first notice from the tree would reach Forget and destroy the step that is
  // running.
  fChanging = true;
  TDocNode* shown = step.Apply(fParts.tree, forward);
  fChanging = false;
  if (shown) ShowNode(fParts.TV1, fParts.model, shown);
  fParts.pane.PaneAfterDelete();
  fParts.markModified();
}

void TTreeUndo::Unrecorded() {
  if (!fChanging) Forget();
}

void TTreeUndo::Forget() {
  if (fStack.count() == 0) return;
  fChanging = true;
  fStack.clear();
  fChanging = false;
  UpdateActions();
}

QString TTreeUndo::Quoted(const std::string& caption) {
  constexpr int kLongest = 40;
  QString text = text::FromAnsi(caption).simplified();
  // 40 characters stay whole; 41 become 39 and the ellipsis, 40 again. The quotes come on top.
  if (text.size() > kLongest) text = text.left(kLongest - 1) + QChar(0x2026);
  return QStringLiteral("'%1'").arg(text);
}

void TTreeUndo::UpdateActions() {
  fParts.mnuUndoTree->setEnabled(fStack.canUndo());
  fParts.mnuRedoTree->setEnabled(fStack.canRedo());
  fParts.mnuUndoTree->setText(fStack.canUndo() ? QStringLiteral("Undo %1").arg(fStack.undoText())
                                               : QStringLiteral("Undo Tree Change"));
  fParts.mnuRedoTree->setText(fStack.canRedo() ? QStringLiteral("Redo %1").arg(fStack.redoText())
                                               : QStringLiteral("Redo Tree Change"));
}

}  // namespace nv
