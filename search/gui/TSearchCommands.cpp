/*
 * Wires the search commands together: it builds the find bar and the document panel, places both
 * hidden in their windows, then gives each action its keys and routes it to a method of one of
 * them. The two widgets are held for the life of this object and deleted with it.
 */
#include "search/gui/TSearchCommands.h"

#include <QAction>
#include <QMainWindow>

#include "platform/widgets/CommandKeys.h"

namespace nv::search {

TSearchCommands::TSearchCommands(TSearchParts parts, const TCommandRouter& router)
    : fFindBar(new TFindBar(parts.document.Memo1)),
      fDocumentFind(new TDocumentFind(std::move(parts.document), parts.undo)) {
  parts.paneHost.addToolBar(Qt::BottomToolBarArea, fFindBar);
  fFindBar->hide();
  parts.window.addDockWidget(Qt::LeftDockWidgetArea, fDocumentFind);
  fDocumentFind->hide();

  const TSearchActions& a = parts.actions;
  using K = QKeySequence;
  SetCommandKeys(*a.mnuFind, StandardKeys(K::Find, K(Qt::CTRL | Qt::Key_F)));
  SetCommandKeys(*a.mnuFindNext, StandardKeys(K::FindNext, K(Qt::Key_F3)));
  SetCommandKeys(*a.mnuFindPrevious, StandardKeys(K::FindPrevious, K(Qt::SHIFT | Qt::Key_F3)));
  SetCommandKeys(*a.mnuReplace, StandardKeys(K::Replace, K(Qt::CTRL | Qt::Key_H)));
  SetCommandKeys(*a.mnuFindInDocument, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
  router.Route(a.mnuFind, [this] { fFindBar->Open(); });
  router.Route(a.mnuFindNext, [this] { fFindBar->FindNext(); });
  router.Route(a.mnuFindPrevious, [this] { fFindBar->FindPrevious(); });
  router.Route(a.mnuReplace, [this] { fFindBar->OpenReplace(); });
  router.Route(a.mnuFindInDocument, [this] { fDocumentFind->Open(); });
}

TSearchCommands::~TSearchCommands() {
  // The windows own these widgets once placed, so a window destroyed first has already cleared the
  // pointers, and deleting null does nothing.
  delete fDocumentFind;
  delete fFindBar;
}

}  // namespace nv::search
