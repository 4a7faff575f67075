// What the document writer and reader are given by the main window: the tree, the encryption
// state, the cipher and the two seams, and an optional list that collects every problem found.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/model/TDocTree.h"
#include "platform/msgbox/TMessageBox.h"

namespace nv {

// Deepest level that the writer stores and the reader rebuilds. A project is level 0, its
// items level 1 and so on; the children of an item at this level are left out, with a message.
constexpr int kMaxNodeLevel = 1000;

// One problem met while reading (or writing) a document file.
struct TDocProblem {
  // The element concerned, as a path of storage and stream names ("PROJECT0/NODE2/DATA");
  // empty for the file as a whole.
  std::string where;
  std::string text;
};

struct TDocIoContext {
  TDocTree& TV1;
  // chkEncrypt decides whether project captions and pages are enciphered (writer) or
  // deciphered (reader), under fPassword. Neither operation changes it.
  const TEncryptionState& encryption;
  TBlowfish& fBlowfish;
  // Every message of the writer and the reader, and of the storage and cipher calls they make.
  TMessageBox& messages;
  // The progress bar PBar1.
  TProgress& PBar1;
  // Called by SaveResources once the file is open, before anything is written: the main
  // window sets fCurrentPage to none there. May be empty.
  std::function<void()> clearCurrentPage;
  // When set, every problem found is appended here: each message shown (which is shown all
  // the same) and what the writer or reader finds wrong without a message of its own, such as
  // a write that failed, a missing PROJECT or DATA element, a count beyond what is stored, or
  // bytes left over in a DATA stream.
  std::vector<TDocProblem>* problems = nullptr;
  // An encrypted document read without its key: enciphered texts are kept as they are stored
  // (chkEncrypt is then unticked), and nothing is compared with them.
  bool keyless = false;
  // The reader leaves each page in the file, to be read when first needed (TStoredPages).
  bool deferPages = false;
  // With deferPages: the reader also reads every page through once, notes its damage as a read
  // at open would, adds the bytes of its strings here and lets them go, for a check of every
  // page that keeps none of them.
  uint64_t* checkedPageBytes = nullptr;
};

}  // namespace nv
