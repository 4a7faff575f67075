/*
 * Keeps each Replace All as one QUndoStack step that holds the captions and pages of the changed
 * nodes before and after it. ReplaceAll runs the replacement and pushes the step; undo and redo
 * both go through Apply, which writes one side back. Notices from the tree lead to Forget, which
 * clears the stack; fApplying holds it back while a replacement or a step makes its own changes.
 */
#include "search/gui/TDocumentUndo.h"

#include <QAction>

#include "platform/text/AnsiText.h"

namespace nv::search {

namespace {

// One node's caption and page at one side of a step.
struct TNodeState {
  std::string caption;
  TPage page;
};

bool Same(const TPage& a, const TPage& b) {
  return a.Lines() == b.Lines() && a.AsStored() == b.AsStored();
}

}  // namespace

// Replace All: what each changed node held before and after.
class TDocumentUndo::TReplaceAllStep final : public QUndoCommand {
 public:
  // Must be built right after the replacement: the states after it are read from the nodes as they
  // stand now.
  TReplaceAllStep(TDocumentUndo& owner, const QString& pattern, const TReplaceAllResult& result)
      : QUndoCommand(QStringLiteral("Replace All '%1'").arg(pattern)), fOwner(owner) {
    for (const TReplacedNode& change : result.changed) {
      TChange c{change.node, change.captionChanged, change.pageChanged, {}, {}};
      c.before.caption = change.captionChanged ? change.captionBefore : change.node->Caption();
      c.after.caption = change.node->Caption();
      if (change.pageChanged) {
        c.before.page = change.pageBefore;
        c.after.page = *change.node->Page();
      }
      fChanges.push_back(std::move(c));
    }
  }

  void undo() override { Apply(false); }
  void redo() override {
    // QUndoStack::push calls redo at once, when the nodes already hold the new text; only later
    // calls apply it.
    if (fDone) return Apply(true);
    fDone = true;  // pushed after it was done
  }

 private:
  struct TChange {
    TDocNode* node;
    bool caption;
    bool page;
    TNodeState before;
    TNodeState after;
  };

  void Apply(bool forward) {
    TDocumentUndoParts& parts = fOwner.fParts;
    parts.takeInPane();
    for (const TChange& c : fChanges) {
      const TNodeState& expected = forward ? c.before : c.after;
      // All changed pages are checked before anything is written, so a refused step leaves nothing
      // half done.
      if (c.page && !Same(*c.node->Page(), expected.page)) {
        parts.messages.Show(TMsgKind::Warning,
                            text::Utf8ToAnsi("A page was changed after this Replace All, so it "
                                             "can no longer be undone or redone."),
                            TMsgButtons::Ok);
        // Leaving the stack from inside one of its steps is queued.
        QMetaObject::invokeMethod(
            &fOwner, [owner = &fOwner] { owner->Forget(); }, Qt::QueuedConnection);
        return;
      }
    }
    // A notice set off by SetCaption would otherwise reach Forget, which would delete this step
    // while it runs.
    fOwner.fApplying = true;
    for (const TChange& c : fChanges) {
      const TNodeState& state = forward ? c.after : c.before;
      if (c.caption) parts.tree.SetCaption(c.node, state.caption);
      if (c.page) *c.node->Page() = state.page;
    }
    fOwner.fApplying = false;
    parts.refreshPane();
    parts.markModified();
  }

  TDocumentUndo& fOwner;
  std::vector<TChange> fChanges;
  bool fDone = false;
};

TDocumentUndo::TDocumentUndo(TDocumentUndoParts parts) : fParts(std::move(parts)) {
  fParts.tree.AddObserver(this);
  connect(&fStack, &QUndoStack::indexChanged, this, &TDocumentUndo::UpdateActions);
  connect(&fStack, &QUndoStack::cleanChanged, this, &TDocumentUndo::UpdateActions);
  // The signals come only with a change of the stack, so the first state is set here.
  UpdateActions();
}

TDocumentUndo::~TDocumentUndo() { fParts.tree.RemoveObserver(this); }

TReplaceAllResult TDocumentUndo::ReplaceAll(const QString& pattern,
                                            const std::function<TReplaceAllResult()>& replace) {
  fApplying = true;
  TReplaceAllResult result;
  try {
    result = replace();
  } catch (...) {
    // Reset before Forget, which does nothing while it is set. After a failure some nodes may be
    // changed and others not, so the older steps may no longer fit.
    fApplying = false;
    Forget();
    throw;
  }
  fApplying = false;
  // A replacement that changed nothing adds no step and keeps what can be redone, which push would
  // drop.
  if (!result.changed.empty()) fStack.push(new TReplaceAllStep(*this, pattern, result));
  UpdateActions();
  return result;
}

void TDocumentUndo::Forget() {
  if (fApplying || fStack.count() == 0) return;
  fStack.clear();
  UpdateActions();
}

void TDocumentUndo::UpdateActions() {
  fParts.mnuUndoTree->setEnabled(fStack.canUndo());
  fParts.mnuRedoTree->setEnabled(fStack.canRedo());
  fParts.mnuUndoTree->setText(fStack.canUndo() ? QStringLiteral("Undo %1").arg(fStack.undoText())
                                               : QStringLiteral("Undo Tree Change"));
  fParts.mnuRedoTree->setText(fStack.canRedo() ? QStringLiteral("Redo %1").arg(fStack.redoText())
                                               : QStringLiteral("Redo Tree Change"));
}

}  // namespace nv::search
