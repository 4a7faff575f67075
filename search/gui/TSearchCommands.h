// The search commands of the main window: Find opens the find bar under the page pane, Find
// Next and Find Previous move through the pane's matches, Replace opens the bar at its
// replacement, and Find in Document opens the panel beside the tree, whose Replace All is one
// step of the tree's undo. Gives the actions their keys.
#pragma once

#include <QPointer>

#include "platform/widgets/TCommandRouter.h"
#include "search/gui/TDocumentFind.h"
#include "search/gui/TFindBar.h"

class QAction;
class QMainWindow;

namespace nv::search {

struct TSearchActions {
  QAction* mnuFind = nullptr;
  QAction* mnuFindNext = nullptr;
  QAction* mnuFindPrevious = nullptr;
  QAction* mnuReplace = nullptr;
  QAction* mnuFindInDocument = nullptr;
};

struct TSearchParts {
  TDocumentFindParts document;
  TTreeUndo& undo;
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

 private:
  QPointer<TFindBar> fFindBar;            // a child of the pane's host
  QPointer<TDocumentFind> fDocumentFind;  // docked in the window
};

}  // namespace nv::search
