// The state of the main window: the open document, and the settings of the run. The window
// owns one; each subsystem is given the parts it uses.
#pragma once

#include <QString>
#include <string>

#include "cipher/TBlowfish.h"
#include "document/model/TDocTree.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {

// The open document: what the document commands read, write and ask about.
struct TDocumentState {
  TDocTree fTree;
  std::string fPassword;
  bool fModified = false;
  std::string fFileName;  // the system's bytes, as the file system takes them
  TSummaryInformation fSummaryInfo;
  TBlowfish fBlowfish;
};

// Settings of the run (values at creation, until the settings are stored).
struct TViewSettings {
  int fTimeOutInterval = 0;
  unsigned char fTimeOutSetting = 2;
  QString fDefaultFolder;
  QString fMemoFontName = QStringLiteral("Arial");
  int fMemoFontSize = 8;
  QString fTreeFontName = QStringLiteral("Arial");
  int fTreeFontSize = 8;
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

struct TDocViewState {
  TDocumentState document;
  TViewSettings settings;
};

}  // namespace nv
