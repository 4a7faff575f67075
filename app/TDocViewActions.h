// Every command of the main window, created once by the window and handed to the subsystems
// that run it or show its state. Object names are the designed names (tests look them up).
#pragma once

class QAction;

namespace nv {

struct TDocViewActions {
  // File menu
  QAction* mnuOpen = nullptr;
  QAction* mnuNew = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuSaveAs = nullptr;
  QAction* mnuRestoreBackup = nullptr;
  QAction* mnuPrint = nullptr;
  QAction* mnuPrintPreview = nullptr;
  QAction* mnuExportPdf = nullptr;
  QAction* mnuExportHtml = nullptr;
  QAction* mnuExportMarkdown = nullptr;
  QAction* mnuClose = nullptr;
  QAction* mnuHideText = nullptr;
  QAction* Exit1 = nullptr;
  // Edit menu
  QAction* mnuUndo = nullptr;
  QAction* mnuRedo = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuSelectAll = nullptr;
  QAction* mnuFont = nullptr;
  QAction* mnuFind = nullptr;
  QAction* mnuFindNext = nullptr;
  QAction* mnuFindPrevious = nullptr;
  QAction* mnuReplace = nullptr;
  QAction* mnuFindInDocument = nullptr;
  QAction* mnuUndoTree = nullptr;
  QAction* mnuRedoTree = nullptr;
  // Tools menu
  QAction* mnuNewProject = nullptr;
  QAction* mnuNewItem = nullptr;
  QAction* mnuDelItem = nullptr;
  QAction* mnuRenameNode = nullptr;
  QAction* mnuSorted = nullptr;
  QAction* mnuUnsorted = nullptr;
  QAction* Encrypt1 = nullptr;
  QAction* ChangePassword1 = nullptr;
  QAction* mnuEncryptionCompatible = nullptr;
  QAction* mnuEncryptionStrong = nullptr;
  QAction* mnuClearDocs = nullptr;
  QAction* mnuDateTimeStamp = nullptr;
  QAction* mnuDocumentProperties = nullptr;
  QAction* mnuOptions = nullptr;
  // Help menu
  QAction* mnuHelpIndex = nullptr;
  QAction* mnuAbout = nullptr;
  // Tree tool bar
  QAction* btnNew = nullptr;
  QAction* btnOpen = nullptr;
  QAction* btnSave = nullptr;
  QAction* btnNewProject = nullptr;
  QAction* btnNewItem = nullptr;
  QAction* btnRenameNode = nullptr;
  QAction* btnDelItem = nullptr;
  QAction* btnExit = nullptr;
  // Tree pop-up
  QAction* popNewProj = nullptr;
  QAction* popNewItem = nullptr;
  QAction* popMoveUp = nullptr;
  QAction* popMoveDown = nullptr;
  QAction* mnuToggleMemo = nullptr;
};

}  // namespace nv
