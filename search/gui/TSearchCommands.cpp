#include "search/gui/TSearchCommands.h"

#include <QAction>
#include <QMainWindow>

namespace nv::search {

TSearchCommands::TSearchCommands(TSearchParts parts, const TCommandRouter& router)
    : fUndo(std::make_unique<TDocumentUndo>(TDocumentUndoParts{
          parts.document.tree, parts.document.messages, parts.document.takeInPane,
          parts.document.refreshPane, parts.document.markModified, parts.actions.mnuUndoTree,
          parts.actions.mnuRedoTree})),
      fFindBar(new TFindBar(parts.document.Memo1)),
      fDocumentFind(new TDocumentFind(std::move(parts.document), *fUndo)) {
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
  router.Route(a.mnuUndoTree, [this] { fUndo->Stack().undo(); });
  router.Route(a.mnuRedoTree, [this] { fUndo->Stack().redo(); });
}

TSearchCommands::~TSearchCommands() {
  delete fDocumentFind;
  delete fFindBar;
}

}  // namespace nv::search
