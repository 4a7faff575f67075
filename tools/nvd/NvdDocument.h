// Opening a document for a command (encryption flag, pass phrase, tree) and saving a new one
// the way File > Save does, crash-safely.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocReader.h"
#include "document/model/TDocTree.h"
#include "document/open/TDocumentOpen.h"
#include "document/strong/TStrongKey.h"
#include "platform/msgbox/TMessageBox.h"
#include "storage/summary/TSummaryInformation.h"
#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

// Prints every message as one line "nvd: <text>" on an error stream and answers the first
// button, as a dialog left at its default would.
class TStderrMessageBox final : public TMessageBox {
 public:
  explicit TStderrMessageBox(std::ostream& err) : fErr(err) {}
  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) override;

 private:
  std::ostream& fErr;
};

// Shows nothing: the problem list of the reader keeps every message.
class TQuietMessageBox final : public TMessageBox {
 public:
  TMsgResult Show(TMsgKind, const std::string&, TMsgButtons buttons) override {
    return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                                : TMsgResult::Ok;
  }
};

// Where a command takes a pass phrase from: the file of --pass-phrase-file, else the terminal.
struct TPassPhraseOptions {
  std::optional<std::string> file;
};

// Obtains a pass phrase as 8-bit system text (the key bytes). `confirm` asks twice on the
// terminal. Returns kExitOk, or prints one error line and returns a failure status.
int ObtainPassPhrase(const TPassPhraseOptions& options, const std::string& prompt, bool confirm,
                     TNvdIo& io, std::string& passPhrase);

// "nvd: <text>" with the text on one line.
void PrintError(TNvdIo& io, const std::string& text);

// A stored text on one line: its CR LF line breaks as blanks, then as OneLine writes it.
std::string Flatten(const std::string& text);

// True when `path` names something that is not a folder; else prints why not.
bool IsDocumentPath(const std::string& path, TNvdIo& io);

// An error line naming a file, from errno.
std::string FileError(const std::string& path, int error);

// A document read by a command.
struct TOpenedDocument {
  TDocTree tree;
  TEncryptionState encryption;
  TBlowfish blowfish;
  TSummaryInformation summary;
  std::vector<TDocProblem> problems;
  TOpenOutcome outcome;
  // With TOpenOptions::checkPages: the bytes of the strings of every page.
  uint64_t checkedPageBytes = 0;

  // Read in part, or under a doubtful key; also once a page proves damaged when read.
  bool Incomplete() const { return outcome.status == TOpenStatus::Damaged; }
};

struct TOpenOptions {
  TPassPhraseOptions passPhrase;
  // False: an encrypted document is read without its key (captions of projects and pages
  // stay enciphered), and no pass phrase is asked for.
  bool decipher = true;
  // False: every page is read at open, for a command that needs them all.
  bool deferPages = true;
  // With deferPages: every page is read through once at open, its damage noted as a read at
  // open notes it and its bytes counted in checkedPageBytes; none is kept.
  bool checkPages = false;
};

// The number of items in `tree`, projects not counted.
int ItemCount(const TDocTree& tree);

// Opens the document as the program does (OpenDocumentFile): encryption flag, pass phrase,
// tree and summary information. Returns kExitOk with `doc` filled (it may be Incomplete), or
// prints one error line and returns the failure status: kExitWrongPassPhrase when the pass
// phrase was not accepted ("Incorrect pass phrase entered.", or a damaged check value that
// the pass phrase does not get past).
int OpenDocument(const std::string& path, const TOpenOptions& options, TNvdIo& io,
                 TOpenedDocument& doc);

// Prints the problems of a damaged document, one line each, as errors.
void PrintProblems(TNvdIo& io, const std::string& path, const std::vector<TDocProblem>& problems);

// True when `path` does not exist, or is a regular file (or a link to one) and `replace` is
// given; else prints why it is not written.
bool IsNewOrRegularFile(const std::string& path, bool replace, TNvdIo& io);

// Writes `tree` as a new document at `path` as File > Save does (SaveDocumentFile: encryption
// flag, tree and summary information into a temporary file beside it, flushed, then renamed
// into place). Refuses to replace an existing file unless `force`. On failure prints one
// error line and leaves any earlier file untouched. With `strong` the document is written as a
// strong document sealed under that key.
bool SaveNewDocument(TDocTree& tree, TEncryptionState& encryption, TSummaryInformation& summary,
                     const std::string& path, bool force, TNvdIo& io,
                     const TStrongKey* strong = nullptr);

}  // namespace nv::nvd
