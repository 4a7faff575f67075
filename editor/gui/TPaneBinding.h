// Binds the page pane Memo1 to the page of the item selected in the tree: which page the
// pane's working copy is written back into (fCurrentPage), when that happens (CommitPage),
// when the pane is refilled (ShowPage, UpdatePane), the pane tools' enabled state, the
// modified flag for typing, and the two Hide Text commands.
#pragma once

#include <QObject>

#include "document/model/TDocTree.h"
#include "editor/gui/PaneToolBars.h"

class QAction;
class QKeyEvent;
class QMenu;

namespace nv {

class TfrmDocView;

class TPaneBinding final : public QObject, private TDocTreeObserver {
  Q_OBJECT

 public:
  // A child of the window, which owns it and deletes it before its controls.
  // Adds the pane tool bars to the window's pane host and leaves the pane tools disabled.
  // REQUIRES: the window's tree pop-up TVPopup exists (TTreeEditing builds it).
  explicit TPaneBinding(TfrmDocView& window);
  ~TPaneBinding() override;

  // Writes the pane's whole content as one RTF line into fCurrentPage and unbinds.
  void CommitPage();
  // Commits when the pane is the active control, then fills the pane from `page`. An item
  // without a page shows an empty, read-only pane that is bound to nothing.
  void ShowPage(TPage* page);
  // Brings the pane in line with the tree's selection.
  void UpdatePane();
  void EnablePaneTools();
  void DisablePaneTools();

  // After a node was deleted: the pane is emptied and unbound, then follows the tree's new
  // selection (the next item's page, or idle), so the emptied pane never reaches a page.
  void PaneAfterDelete();

  // The pane has the focus, or was edited since it was last filled or committed: what it
  // holds must reach its page before it is refilled, hidden or unbound, even where the
  // platform delivered no focus change (a window that was never activated).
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

  TfrmDocView& fWindow;
  TPaneToolBars fTools;
  QAction* mnuHideText;
  QAction* mnuToggleMemo;
  QAction* mnuUndo;
  // The page the pane was last filled from, while it lives: the pane binds to it, so that what
  // it holds never reaches the page of an item selected while it was hidden.
  TPage* fShownPage = nullptr;
  bool fFilling = false;  // the pane is being filled or emptied, not edited
  bool fEdited = false;
  bool fDropping = false;  // a drop is being passed on to the pane
};

}  // namespace nv
