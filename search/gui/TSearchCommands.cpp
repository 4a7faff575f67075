#include "search/gui/TSearchCommands.h"

#include <QAction>
#include <QMainWindow>

namespace nv::search {

TSearchCommands::TSearchCommands(TSearchParts parts, const TCommandRouter& router)
    : fFindBar(new TFindBar(parts.document.Memo1)),
      fDocumentFind(new TDocumentFind(std::move(parts.document))) {
  parts.paneHost.addToolBar(Qt::BottomToolBarArea, fFindBar);
  fFindBar->hide();
  parts.window.addDockWidget(Qt::LeftDockWidgetArea, fDocumentFind);
  fDocumentFind->hide();

  const TSearchActions& a = parts.actions;
  a.mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  a.mnuFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  a.mnuFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  a.mnuFindInDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  router.Route(a.mnuFind, [this] { fFindBar->Open(); });
  router.Route(a.mnuFindNext, [this] { fFindBar->FindNext(); });
  router.Route(a.mnuFindPrevious, [this] { fFindBar->FindPrevious(); });
  router.Route(a.mnuFindInDocument, [this] { fDocumentFind->Open(); });
}

TSearchCommands::~TSearchCommands() {
  delete fDocumentFind;
  delete fFindBar;
}

}  // namespace nv::search
