// Binds the page pane Memo1 to the page of the item selected in the tree: which page the
// pane's working copy is written back into (fCurrentPage), when that happens (CommitPage),
// when the pane is refilled (ShowPage, UpdatePane), the pane tools' enabled state, the
// modified flag for typing, and the two Hide Text commands.
#pragma once

#include <QObject>
#include <functional>

#include "document/model/TDocTree.h"
#include "editor/gui/PaneToolBars.h"
#include "platform/widgets/TCommandRouter.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QTextEdit;
class QTreeView;

namespace nv {

// What the pane binding works on; the window owns all of it.
struct TPaneParts {
  QWidget& window;  // whose focus decides whether the pane is the active control
  TDocTree& tree;
  QTreeView& TV1;
  QTextEdit& Memo1;
  TPaneToolBars tools;
  QLabel& memoStatus;  // the status panel that says "Memo Hidden"
  QMenu& TVPopup;
  QAction* mnuHideText;
  QAction* mnuToggleMemo;
  QAction* mnuUndo;
  bool& fMemoHidden;
  std::function<void()> markModified;
  // The enabled state of the pane tools or of Undo may have changed.
  std::function<void()> actionsChanged;
};

class TPaneBinding final : public QObject, private TDocTreeObserver {
  Q_OBJECT

 public:
  // Connects the Hide Text commands through `router` and leaves the pane tools disabled.
  TPaneBinding(TPaneParts parts, const TCommandRouter& router);
  ~TPaneBinding() override;

  // Writes the pane's whole content as one RTF line into the current page and unbinds.
  void CommitPage();
  // Commits when MustCommit says so: the one test that every save and every question about
  // unsaved changes applies first.
  void TakeInPendingText();
  // The pane is bound to no page: the next commit writes nothing (a save rewrote the pages).
  void Unbind();
  // Empties and hides the pane with its tools off, as for a new document.
  void Reset();
  // Commits when the pane is the active control, then fills the pane from `page`. An item
  // without a page shows an empty, read-only pane that is bound to nothing.
  void ShowPage(TPage* page);
  // Brings the pane in line with the tree's selection.
  void UpdatePane();
  void EnablePaneTools();
  void DisablePaneTools();
  // Sets the pane tools and the two Undo commands enabled as the pane's state says.
  void UpdateActions();
  bool MemoHidden() const { return fParts.fMemoHidden; }

  // After a node was deleted: the pane is emptied and unbound, then follows the tree's new
  // selection (the next item's page, or idle), so the emptied pane never reaches a page.
  void PaneAfterDelete();

  // The pane's text was changed since it was last filled or committed: it must reach its page
  // before the pane is refilled, hidden or unbound. A page the user did not change is never
  // rewritten from the pane, so it keeps its stored lines exactly.
  bool MustCommit() const;
  // The page that the next commit writes into, or none.
  TPage* CurrentPage() const;
  // The pane holds the keyboard focus within the window.
  bool PaneIsActive() const;
  // Letters, digits, punctuation, space, Enter, Backspace, Escape, Tab and control-key
  // combinations; not arrows, Delete, Insert, navigation or function keys.
  static bool ProducesCharacter(const QKeyEvent& event);

  void TV1Change(TDocNode* node);
  void Memo1Enter();
  void Memo1Change();
  void Memo1Exit();
  void Memo1KeyPress();
  void mnuHideTextClick(bool checked);
  void mnuToggleMemoClick();
  void TVPopupPopup();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectionChanged(TDocNode* selected) override;
  void NodeLeaving(TDocNode* node) override;

  // Empties the pane and leaves it bound to nothing.
  void EmptyPane();
  void MakeIdle();
  void FillPane(TPage& page);
  void SetPaneToolsEnabled(bool enabled);

  TPaneParts fParts;
  TPage* fCurrentPage = nullptr;  // the page the next commit writes into
  bool fToolsEnabled = false;
  // The page the pane was last filled from, while it lives: the pane binds to it, so that what
  // it holds never reaches the page of an item selected while it was hidden.
  TPage* fShownPage = nullptr;
  bool fFilling = false;  // the pane is being filled or emptied, not edited
  bool fEdited = false;
  bool fDropping = false;   // a drop is being passed on to the pane
  bool fComposing = false;  // an input method's text in composition is being shown
};

}  // namespace nv
