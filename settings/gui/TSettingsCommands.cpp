/*
 * Ties the main window's settings to the store, the tool bar docks, the recent-files menu and the
 * desktop's recently-used list. LoadSettings has to come before ApplyPlacement, which works from
 * the loaded values. SaveSettings serves both FormDestroy and the Options command, and a failed
 * write reaches them as an exception that they show to the user. A failure to record a document in
 * the desktop's list goes to stderr instead, so opening the document is not held up.
 */
#include "settings/gui/TSettingsCommands.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <cstdio>

#include "platform/widgets/TDialogHost.h"
#include "settings/gui/RegionalSettings.h"
#include "settings/gui/SettingsIo.h"
#include "settings/gui/SettingsRules.h"
#include "settings/gui/TfrmAbout.h"
#include "settings/gui/TfrmOptions.h"
#include "settings/recent/TRecentlyUsed.h"
#include "settings/store/TRegistryStore.h"

namespace nv {
namespace {

constexpr const char* kMimeType = "application/x-norvane";

}  // namespace

// fParts is initialised first, and fDocks and fMenu read it instead of `parts`, which has been
// moved from by then.
TSettingsCommands::TSettingsCommands(TSettingsParts parts, std::unique_ptr<TRegistryStore> store,
                                     std::unique_ptr<TRecentlyUsed> recentlyUsed)
    : fParts(std::move(parts)),
      fStore(store ? std::move(store) : std::make_unique<TRegistryStore>()),
      fRecentlyUsed(recentlyUsed ? std::move(recentlyUsed) : std::make_unique<TRecentlyUsed>()),
      fDocks(fParts.window, fParts.paneHost),
      fMenu(fParts.mnuFile, [this](const QString& path) { MRU1Click(path); }) {}

TSettingsCommands::~TSettingsCommands() = default;

void TSettingsCommands::LoadSettings() {
  nv::LoadSettings(*fStore, fParts.settings);
  fDocks.Load(*fStore, fParts.toolBars);
  // Tested after the values are loaded; with the list off, the stored files are not read.
  if (fParts.settings.fUseMRU) {
    fMenu.List().Load(*fStore, settings_keys::kFiles);
    fMenu.Rebuild();
  }
}

void TSettingsCommands::ApplyPlacement() {
  const TViewSettings& s = fParts.settings;
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  const QRect placed =
      PlaceOnScreens(QRect(s.fFormLeft, s.fFormTop, s.fFormWidth, s.fFormHeight), screens);
  fParts.window.move(placed.topLeft());
  fParts.window.resize(placed.size());
  // The tree keeps its width and the pane gets the rest: 520 less 180 is 340, and at least 1 when
  // the tree is as wide as the form.
  fParts.splitter.setSizes({s.fTreeWidth, std::max(1, s.fFormWidth - s.fTreeWidth)});
}

void TSettingsCommands::SaveSettings() {
  const QMainWindow& window = fParts.window;
  const TWindowPlacement placement{.left = window.x(),
                                   .top = window.y(),
                                   .width = window.width(),
                                   .height = window.height(),
                                   .treeWidth = fParts.splitter.sizes().value(0)};
  try {
    nv::SaveSettings(*fStore, fParts.settings, placement);
    std::string failed;
    // Thrown inside the try, so that a failure of the tool bars or the list also commits the
    // values already set.
    if (!fDocks.Save(*fStore, fParts.toolBars, &failed)) throw TSettingsWriteError(failed);
    if (fParts.settings.fUseMRU && !fMenu.List().Save(*fStore, settings_keys::kFiles)) {
      throw TSettingsWriteError(TRecentFiles::ItemName(0));
    }
  } catch (const TSettingsWriteError&) {
    // The first failure is the one reported, so an error of this commit is dropped.
    std::string ignored;
    fStore->Commit(&ignored);  // the values before the one that failed are kept
    throw;
  }
  std::string error;
  if (!fStore->Commit(&error)) {
    // Nothing reached the file, from the first value on.
    std::fprintf(stderr, "norvane: %s\n", error.c_str());
    throw TSettingsWriteError("Time Out Setting");
  }
}

void TSettingsCommands::FormDestroy() {
  try {
    SaveSettings();
  } catch (const std::exception& failure) {
    fParts.dialogs.Messages().Show(TMsgKind::Error, failure.what(), TMsgButtons::Ok);
    return;
  }
  std::string error;
  if (fParts.settings.fClearRecentDocs && !ClearRecentDocuments(&error)) {
    std::fprintf(stderr, "norvane: %s\n", error.c_str());
  }
}

// The desktop's list is fed even when the program's own list is off.
void TSettingsCommands::AddRecentFile(const QString& path) {
  if (fParts.settings.fUseMRU) fMenu.Add(path);
  RecordRecentlyUsed(path);
}

void TSettingsCommands::RecordRecentlyUsed(const QString& path) {
  std::string error;
  // Made absolute, because the desktop's list is read by other programs, with working directories
  // of their own.
  const std::string absolute = PathToStore(QFileInfo(path).absoluteFilePath());
  if (!fRecentlyUsed->Add(absolute, kMimeType, QDateTime::currentSecsSinceEpoch(), &error)) {
    std::fprintf(stderr, "norvane: %s\n", error.c_str());
  }
}

void TSettingsCommands::MRU1Click(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    // `path` belongs to the clicked entry's handler and is still needed for the message, so the
    // entry must outlive this call; Rebuild defers its deletion.
    fMenu.Remove(path);
    fParts.dialogs.Messages().Show(TMsgKind::Information,
                                   PathToStore(path) +
                                       " no longer exists. It has been removed from the list of "
                                       "recent files.",
                                   TMsgButtons::Ok);
    return;
  }
  fParts.openDocument(path);
}

// Clears the desktop's list alone; the entries in the File menu stay.
void TSettingsCommands::ClearRecentDocumentsMenu1Click() {
  TMessageBox& messages = fParts.dialogs.Messages();
  if (messages.Show(TMsgKind::Confirmation, "Clear the Documents Menu?", TMsgButtons::OkCancel) !=
      TMsgResult::Ok) {
    return;
  }
  std::string error;
  if (!ClearRecentDocuments(&error)) {
    messages.Show(TMsgKind::Error, "The list of recently used documents was not cleared: " + error,
                  TMsgButtons::Ok);
  }
}

void TSettingsCommands::mnuOptionsClick() {
  TfrmOptions options(fParts.dialogs, fParts.settings, FormatSettingsOf(),
                      DateTimeOf(QDateTime::currentDateTime()));
  // A dialog closed without OK leaves the store untouched.
  if (fParts.dialogs.RunPlaced(options) != QDialog::Accepted) return;
  try {
    SaveSettings();
  } catch (const std::exception& failure) {
    fParts.dialogs.Messages().Show(TMsgKind::Error, failure.what(), TMsgButtons::Ok);
  }
}

void TSettingsCommands::mnuAboutClick() {
  auto* about = new TfrmAbout(&fParts.dialogs.Owner(), fParts.dialogs.Messages());
  fParts.dialogs.RunPlaced(*about);  // it deletes itself when it closes
}

bool TSettingsCommands::ClearRecentDocuments(std::string* error) {
  return fRecentlyUsed->ClearOwn(error);
}

}  // namespace nv
