// The search commands of the main window: Find (Ctrl+F) opens the find bar under the page
// pane, Find Next (F3) and Find Previous (Shift+F3) move through the pane's matches, and Find
// in Document (Ctrl+Shift+F) opens the panel beside the tree; Undo and Redo of tree changes
// take back a Replace All in the document as one step. Gives the actions their keys.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/widgets/TCommandRouter.h"
#include "search/gui/TDocumentFind.h"
#include "search/gui/TDocumentUndo.h"
#include "search/gui/TFindBar.h"

class QAction;
class QMainWindow;

namespace nv::search {

struct TSearchActions {
  QAction* mnuFind = nullptr;
  QAction* mnuFindNext = nullptr;
  QAction* mnuFindPrevious = nullptr;
  QAction* mnuFindInDocument = nullptr;
  QAction* mnuUndoTree = nullptr;
  QAction* mnuRedoTree = nullptr;
};

struct TSearchParts {
  TDocumentFindParts document;
  // The find bar goes to the bottom of the pane's host; the panel docks at the window's left,
  // beside the tree.
  QMainWindow& paneHost;
  QMainWindow& window;
  TSearchActions actions;
};

class TSearchCommands {
 public:
  TSearchCommands(TSearchParts parts, const TCommandRouter& router);
  // Removes the bar and the panel, whose list observes the tree.
  ~TSearchCommands();
  TSearchCommands(const TSearchCommands&) = delete;
  TSearchCommands& operator=(const TSearchCommands&) = delete;

  TFindBar& FindBar() { return *fFindBar; }
  TDocumentFind& DocumentFind() { return *fDocumentFind; }
  TDocumentUndo& Undo() { return *fUndo; }

 private:
  std::unique_ptr<TDocumentUndo> fUndo;
  QPointer<TFindBar> fFindBar;            // a child of the pane's host
  QPointer<TDocumentFind> fDocumentFind;  // docked in the window
};

}  // namespace nv::search
