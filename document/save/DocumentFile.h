// Saving a whole document crash-safely: the new file (encryption flag, tree and, for File >
// Save, the summary information) is written into a file without a name in the document's
// folder (a hidden named file where the file system has no such files), flushed to the disk,
// given its hidden temporary name, and renamed over the old file only when every step
// succeeded; then the folder is flushed. A failed or interrupted save leaves the previous file
// exactly as it was, and a save removes what killed saves of the same document left behind.
// Every file-system call goes through the seam it is given.
#pragma once

#include <memory>
#include <string>

#include "document/io/TDocIoContext.h"
#include "document/save/FileIdentity.h"
#include "platform/fs/FileSystem.h"

namespace nv {

class TSummaryInformation;
class TStrongKey;

struct TSaveResult {
  // The file at the path now holds the document.
  bool saved = false;
  // Why it does not, in a few sentences for the user; empty when saved.
  std::string error;
  // The save was refused because the file is no longer the one `expected` describes.
  bool changedElsewhere = false;
  // The file as the save left it (when saved).
  TFileIdentity identity;
};

struct TSaveRequest {
  // Where the document goes: the system's bytes. A symbolic link is followed: the file it
  // names is replaced.
  std::string path;
  // The tree, cipher and seams; `encryption` below is the state it reads.
  TDocIoContext& io;
  // The box and pass phrase; left as it was when the save fails.
  TEncryptionState& encryption;
  // Written into the new file when set (File > Save); Save As writes none.
  TSummaryInformation* summary = nullptr;
  // The file system; the real one when null.
  fs::TFileSystem* files = nullptr;
  // How many backups of the replaced file to keep (see Backups.h); 0 keeps none.
  int keepBackups = 0;
  // When set, the save is refused (changedElsewhere) if the file on disk is no longer this.
  const TFileIdentity* expected = nullptr;
  // When set, the new file is locked as the open document (see fs::TFileLock) before it takes
  // the name, and that lock replaces *lock once the file is in place.
  std::unique_ptr<fs::TFileLock>* lock = nullptr;
  // When set, the document is written as a strong document sealed under this key (see
  // document/strong); `encryption` is then left alone.
  const TStrongKey* strong = nullptr;
  // Where the backups go (see Backups.h); empty: beside the document.
  std::string backupFolder{};
};

// Writes the document as described above. The messages of the writers go through io.messages
// only when the save succeeds or fails for a reason of the document (not of the disk); the
// result says whether the file was replaced and, if not, why.
TSaveResult SaveDocumentFile(const TSaveRequest& request);

}  // namespace nv
