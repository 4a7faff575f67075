// The settings of a run, held by the main window between loading and storing them: what the
// user chose in the Options dialog, the window placement and the recent-files switches.
#pragma once

#include <QString>

namespace nv {

// Point sizes of the page and tree fonts until the user chooses others: sizes that read well
// on today's screens (8 points, the size of older desktops, is too small there).
constexpr int kDefaultMemoFontSize = 11;
constexpr int kDefaultTreeFontSize = 10;

// Settings of the run (values at creation, until the settings are stored).
struct TViewSettings {
  int fTimeOutInterval = 0;
  // Backups of the file each save replaces kept beside it; 0 keeps none.
  int fBackupCount = 5;
  // The folder they go to; empty: beside the document.
  QString fBackupFolder;
  unsigned char fTimeOutSetting = 2;
  QString fDefaultFolder;
  QString fMemoFontName = QStringLiteral("Arial");
  int fMemoFontSize = kDefaultMemoFontSize;
  QString fTreeFontName = QStringLiteral("Arial");
  int fTreeFontSize = kDefaultTreeFontSize;
  QString fDateFormat;
  QString fTimeFormat;
  int fDateTimeOption = 0;
  bool fUseMRU = false;
  int fMRUCount = 0;
  bool fClearRecentDocs = false;
  bool fMemoHidden = false;
  int fFormTop = 0, fFormLeft = 0, fFormHeight = 0, fFormWidth = 0, fTreeWidth = 0;
  bool fUpdatingToolbar = false;
};

}  // namespace nv
