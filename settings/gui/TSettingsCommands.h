// The settings of the main window between runs: loading them at creation, the placement at
// the first show, storing them at destruction (and when the Options dialog is confirmed), the
// recent-files list of the File menu and the clearing of the desktop's recently-used list.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "settings/gui/TRecentFilesMenu.h"
#include "settings/gui/TViewSettings.h"
#include "settings/gui/ToolBarPositions.h"
#include "settings/recent/TRecentlyUsed.h"
#include "settings/store/TRegistryStore.h"

class QMainWindow;
class QMenu;
class QSplitter;
class QToolBar;

namespace nv {

class TDialogHost;

struct TSettingsParts {
  TViewSettings& settings;
  const TDialogHost& dialogs;
  QMainWindow& window;    // placed, and holds the tree's tool bar
  QMainWindow& paneHost;  // holds the pane's tool bars
  QSplitter& splitter;    // its first pane is the tree
  QMenu& mnuFile;
  std::vector<QToolBar*> toolBars;  // in the order of the window's components
  // Opens a document of the recent-files list (the document commands' MRU1Click).
  std::function<void(const QString&)> openDocument;
};

class TSettingsCommands {
 public:
  // Without a store or list given, the user's settings file and recently-used list are used.
  explicit TSettingsCommands(TSettingsParts parts, std::unique_ptr<TRegistryStore> store = nullptr,
                             std::unique_ptr<TRecentlyUsed> recentlyUsed = nullptr);
  ~TSettingsCommands();

  // At creation: the values, the tool bar positions and, when in use, the recent files.
  void LoadSettings();
  // At the first show: the stored placement, moved onto a screen when it is on none.
  void ApplyPlacement();
  // At destruction: stores the settings, then clears the recently-used list when asked to.
  // A value that cannot be written is reported and the clearing skipped.
  void FormDestroy();
  // Stores every value, the tool bar positions and, when in use, the recent files. Throws
  // TSettingsWriteError.
  void SaveSettings();

  // A document was opened from `path` through the Open command or the list: the recent-files
  // menu and the desktop's recently-used list.
  void AddRecentFile(const QString& path);
  // A document was opened or saved at `path`: the desktop's recently-used list, which the
  // desktop's file choosers show.
  void RecordRecentlyUsed(const QString& path);
  void MRU1Click(const QString& path);
  void ClearRecentDocumentsMenu1Click();
  // The Options dialog over the main window; its OK also stores the settings, so that a
  // crash later in the run does not lose them.
  void mnuOptionsClick();
  void mnuAboutClick();

  QStringList RecentFiles() const { return fMenu.Paths(); }
  TRegistryStore& Store() { return *fStore; }

 private:
  // Takes this program's entries out of the desktop's list; false with `error` set on failure.
  bool ClearRecentDocuments(std::string* error);

  TSettingsParts fParts;
  std::unique_ptr<TRegistryStore> fStore;
  std::unique_ptr<TRecentlyUsed> fRecentlyUsed;
  TToolBarDocks fDocks;
  TRecentFilesMenu fMenu;
};

}  // namespace nv
