// Saving a whole document crash-safely: the new file (encryption flag, tree and, for File >
// Save, the summary information) is written beside the old one, flushed to the disk, and
// renamed over the old file only when every step succeeded; the folder is flushed after the
// rename. A failed or interrupted save leaves the previous file exactly as it was.
#pragma once

#include <string>

#include "document/io/TDocIoContext.h"

namespace nv {

class TSummaryInformation;

struct TSaveResult {
  // The file at the path now holds the document.
  bool saved = false;
  // Why it does not, in one sentence for the user; empty when saved.
  std::string error;
};

struct TSaveRequest {
  // Where the document goes. A symbolic link is followed: the file it names is replaced.
  std::string path;
  // The tree, cipher and seams; `encryption` below is the state it reads.
  TDocIoContext& io;
  // The box and pass phrase; a flag that cannot be stored unticks the box.
  TEncryptionState& encryption;
  // Written into the new file when set (File > Save); Save As writes none.
  TSummaryInformation* summary = nullptr;
};

// Writes the document as described above. Every step's own messages go through
// io.messages; the result says whether the file was replaced and, if not, why.
TSaveResult SaveDocumentFile(const TSaveRequest& request);

}  // namespace nv
