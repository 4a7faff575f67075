// The state of the main window: the open document, and the settings of the run. The window
// owns one; each subsystem is given the parts it uses.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "cipher/TBlowfish.h"
#include "document/io/TStoredPages.h"
#include "document/model/TDocTree.h"
#include "document/strong/TStrongKey.h"
#include "settings/gui/TViewSettings.h"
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
  // Tools > Encryption: the strong encryption (see document/strong) instead of the compatible
  // one for an encrypted document, and its key once made or read.
  bool fStrongEncryption = false;
  std::optional<TStrongKey> fStrongKey;
  // The pages of the document that are still in its file, which stays open while they are.
  std::shared_ptr<TStoredPages> fPages;
  // A page proved damaged when it was read: the document is read in part and stays unnamed.
  bool fReadInPart = false;
  // Counts the documents read, so that a page of an earlier one tells nothing about this one.
  unsigned fReads = 0;
};

struct TDocViewState {
  TDocumentState document;
  TViewSettings settings;
};

}  // namespace nv
