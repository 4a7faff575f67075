// Opening a document file, as the window and nvd both do: the file is opened once, for
// reading, and shared by every step: the encryption flag, the pass phrase (digest, then the
// decipher check), the tree and the summary information. Nothing is ever written to the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/crypt/PassPhraseCheck.h"
#include "document/io/TDocIoContext.h"
#include "document/io/TStoredPages.h"
#include "document/model/TDocTree.h"
#include "document/strong/TStrongKey.h"
#include "platform/msgbox/TMessageBox.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {

enum class TOpenStatus {
  Loaded,     // the whole document was read: it keeps its file name
  Damaged,    // read in part, or under a doubtful key: what was read is shown, the document
              // is unnamed so that no save replaces the file
  Refused,    // the pass phrase was not accepted; nothing was read
  Cancelled,  // no pass phrase was given, or the progress sink stopped the read: nothing is
              // kept (the tree and the properties are empty)
  NotLoaded,  // the file cannot be opened as a compound file; nothing was read
};

struct TOpenContext {
  // Cleared, then filled with what the file holds.
  TDocTree& tree;
  // Set from the file: chkEncrypt from its flag, fPassword the pass phrase accepted. After a
  // refused pass phrase both are cleared; after a cancelled one chkEncrypt stays ticked.
  TEncryptionState& encryption;
  TBlowfish& fBlowfish;
  // Every message of the open: the reader's and the cipher's, and last the outcome's own.
  TMessageBox& messages;
  TProgress& PBar1;
  // Replaced by the file's properties; empty ones when it has none (nothing is written).
  TSummaryInformation& summary;
  // Asks for the pass phrase of an encrypted document, once; none when the user cancels.
  std::function<std::optional<std::string>()> askPassPhrase;
  // When set, every problem found is appended here, each with the element it is in.
  std::vector<TDocProblem>* problems = nullptr;
  // False: an encrypted document is read without asking for its key; its project captions
  // and pages stay enciphered and chkEncrypt is left unticked. A strong document then gives an
  // empty tree: nothing of it is readable without the key.
  bool decipher = true;
  // Receives the key of a strong document opened with its pass phrase, for the next save.
  std::optional<TStrongKey>* strongKey = nullptr;
  // True: the pages are left in the file and read when first needed, and `pagesDamaged` is
  // told the problems of each page that proves damaged then (the document is then read in
  // part: see DamagedMessage); it may be empty. False: every page is read at open, as a
  // command that needs them all does most quickly.
  bool deferPages = true;
  TStoredPages::TDamageHandler pagesDamaged{};
  // With deferPages: every page is also read through once at open, its damage noted as a read
  // at open notes it, and the bytes of its strings added here; none is kept.
  uint64_t* checkedPageBytes = nullptr;
};

struct TOpenOutcome {
  TOpenStatus status = TOpenStatus::NotLoaded;
  // Accepted for a document that is not encrypted, or read without its key.
  TPassPhraseVerdict verdict = TPassPhraseVerdict::Accepted;
  // The file's flag says that it is encrypted.
  bool encrypted = false;
  // The file is a strong document (see document/strong): encrypted as a whole.
  bool strong = false;
  // Whether the file holds summary information that was read into the context's summary.
  enum class TSummaryRead { Read, Missing, Unreadable } summary = TSummaryRead::Missing;
  // What the user was told about the open as a whole (shown last through `messages`);
  // empty for Loaded and Cancelled.
  std::string message;
  TMsgKind kind = TMsgKind::Error;
  // The pages left in the file, which holds the file open; none when nothing was read or
  // the pages were read at open.
  std::shared_ptr<TStoredPages> pages;

  // Only a complete read may keep the file's name.
  bool Named() const { return status == TOpenStatus::Loaded; }
};

TOpenOutcome OpenDocumentFile(const std::string& path, TOpenContext& context);

// What the user is told of a document read in part: what could be read is shown without a
// file name.
std::string DamagedMessage(const std::string& path);

}  // namespace nv
