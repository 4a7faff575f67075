// The commands that format the page pane's content and move it through the clipboard: the
// style, alignment, bullet, font face and size controls of the pane tool bars, the Font
// dialog, Undo, Cut, Copy and Paste, the pane's pop-up menu, and the tool bar and status
// panel that follow the caret.
#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <array>
#include <functional>
#include <utility>

#include "editor/gui/PaneToolBars.h"
#include "platform/widgets/TCommandRouter.h"
#include "platform/widgets/TDialogHost.h"

class QAction;
class QLabel;
class QMenu;
class QTextEdit;

namespace nv {

// The Edit menu's commands on the pane.
struct TEditMenuActions {
  QAction* mnuUndo = nullptr;
  QAction* mnuRedo = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuSelectAll = nullptr;
  QAction* mnuFont = nullptr;
  // The tree's own undo and redo, which Undo and Redo take while the pane does not have the
  // focus.
  QAction* mnuUndoTree = nullptr;
  QAction* mnuRedoTree = nullptr;
};

// What the formatting works on; the window owns all of it.
struct TFormattingParts {
  const TDialogHost& dialogs;
  QTextEdit& Memo1;
  TPaneToolBars tools;
  QLabel& caretStatus;  // status panel 1
  TEditMenuActions edit;
  std::function<void()> markModified;
  // Writes the pane into its page.
  std::function<void()> commitPage;
};

class TPaneFormatting final : public QObject {
  Q_OBJECT

 public:
  // Connects the tool bars, the Edit menu and the pane's own shortcuts through `router`, and
  // gives the pane the pop-up menu EDPopup.
  TPaneFormatting(TFormattingParts parts, const TCommandRouter& router);

  // The attributes a formatting command changes: the selection's when at least one character
  // is selected, otherwise those the next typed text takes.
  QTextCharFormat CurrentAttributes() const;
  // Fills the font box with the screen's font families, each once, sorted.
  void FillFontList();
  // "Line: %3d   Col: %3d" of the selection's start into status panel 1, lines counted as the
  // pane lays them out; an empty panel while the pane is not visible.
  void UpdateCaretStatus();
  // Enables the two paste controls when the pane can paste what the clipboard holds; while the
  // pane is not visible they keep their state.
  void UpdatePasteState();
  // Sets the Edit menu's pane commands, the paste controls and the caret status as the pane's
  // state says: the Edit menu's commands are off while the pane is not visible.
  void UpdateActions();
  QMenu& EDPopup() const { return *fPopup; }
  // The pop-up's "&Time Stamp", which the stamp command serves.
  QAction& mnuPopupTimeStamp() const { return *fPopupItems.timeStamp; }

  void btnStyleClick(QAction& button);
  void btnAlignClick(QAction& button);
  void btnBulletClick();
  void cmbFontChange();
  void ctlFontSizeChange(const QString& text);
  void mnuFontClick();
  void btnUndoClick();
  // Edit > Undo and Redo: the pane's step while the pane has the focus, the tree's otherwise.
  void mnuUndoClick();
  void mnuRedoClick();
  void SelectAllClick();
  void btnCutClick();
  void btnCopyClick();
  void btnPasteClick();
  void mnuCutClick();
  void mnuCopyClick();
  void mnuPasteClick();
  void Memo1SelectionChange();
  // The pop-up menu is about to open.
  void EDPopupPopup();

 private:
  void ConnectToolBars(const TCommandRouter& router);
  void CreatePopup(const TCommandRouter& router);
  enum class TStep { Undo, Redo };
  bool PaneCan(TStep step) const;
  bool TreeCan(TStep step) const;
  void TakeStep(TStep step);
  void UpdateUndo();
  // The tool bar is being set from the selection, or the pane shows nothing to format.
  bool Ignored() const;
  void SetCurrentAttributes(const QTextCharFormat& format);
  // A formatting command changed the pane: the document is modified and the page takes it in.
  void Changed();
  // Replaces the selection by the clipboard's content, as the pane takes it in.
  void PasteClipboard();

  // The items of EDPopup that follow the pane when it opens.
  struct TPopupItems {
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* timeStamp = nullptr;
    // Bold, Italic and Underline, each with the tool button it stands for.
    std::array<std::pair<QAction*, QAction*>, 3> styles{};
  };

  TFormattingParts fParts;
  QMenu* fPopup = nullptr;
  TPopupItems fPopupItems;
  bool fUpdatingToolbar = false;
};

}  // namespace nv
