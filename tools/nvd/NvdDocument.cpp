/*
 * Gets documents and pass phrases in and out for the nvd commands, turning each failure into one
 * "nvd: " line on the error stream plus an exit status or false. Opening checks the path, then
 * hands the document reader a callback that fetches the pass phrase from a file or the terminal
 * only when the reader asks for it. Saving first checks that the target may be written, then
 * passes the tree and encryption state to the save code. Results of opening, including problems
 * found later in deferred pages, collect in the caller's TOpenedDocument.
 */
#include "tools/nvd/NvdDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cipher/SecureWipe.h"
#include "document/crypt/PassPhraseCheck.h"
#include "document/save/Backups.h"
#include "document/save/DocumentFile.h"
#include "platform/cfb/CompoundFile.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

// A pass phrase file is a few bytes; anything far larger is a mistake.
constexpr size_t kMaxPassPhraseFile = 64 * 1024;

// On failure `bytes` may still hold part of the secret, so the caller has to wipe it in that case
// too. The buffer gets its full size before reading, so it is not reallocated while it fills.
bool ReadPassPhraseFile(const std::string& path, std::string& bytes, std::string& error) {
  const std::string name = "the pass phrase file " + OneLine(path);
  // Not blocking on a pipe without a writer: it reads as empty.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read the pass phrase file " + FileError(path, errno);
    return false;
  }
  struct stat st;
  // A pipe serves as well, as in --pass-phrase-file <(command).
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    error = name + " is not a regular file or a pipe";
    return false;
  }
  // A pipe has no useful size in advance, so this early refusal covers regular files only; the
  // count of bytes read decides for both.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxPassPhraseFile) {
    close(fd);
    error = name + " is too large to hold a pass phrase";
    return false;
  }
  // Blocking is restored after the open, so that a writer that is slow to deliver is waited for
  // instead of failing the read with EAGAIN.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // At most one byte more than the limit is read, whatever the file's size says.
  bytes.assign(kMaxPassPhraseFile + 1, '\0');
  size_t got = 0;
  // A pipe may deliver its data in pieces, so reading goes on until end of file or a full buffer.
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which may change errno.
      error = "cannot read the pass phrase file " + FileError(path, errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // 65536 bytes still pass; a 65537th shows that the input goes on beyond the limit.
  if (got > kMaxPassPhraseFile) {
    error = name + " is too large to hold a pass phrase";
    return false;
  }
  bytes.resize(got);
  // The line end that closes the file is not part of the pass phrase.
  if (!bytes.empty() && bytes.back() == '\n') {
    // Just one line end is dropped: "abc\r\n" gives "abc", but "abc\n\n" keeps its first "\n". A
    // lone "\r" at the end stays as well.
    bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  }
  // Input made up of nothing but a line end also arrives here.
  if (bytes.empty()) {
    error = name + (S_ISFIFO(st.st_mode) ? " gave nothing: no pass phrase was written to the pipe"
                                         : " is empty: it holds no pass phrase");
    return false;
  }
  return true;
}

}  // namespace

// Each "\r\n" becomes one space before OneLine sees the text, so "a\r\nb" reaches it as "a b" and
// the pair counts as one break.
std::string Flatten(const std::string& text) {
  std::string out = text;
  for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, " ");
  return OneLine(out);
}

// Nobody is asked: the text is printed and a yes/no question is answered Yes at once, so the
// operation that asked goes on.
TMsgResult TStderrMessageBox::Show(TMsgKind, const std::string& text, TMsgButtons buttons) {
  fErr << "nvd: " << Flatten(text) << '\n';
  return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                              : TMsgResult::Ok;
}

void PrintError(TNvdIo& io, const std::string& text) { io.err << "nvd: " << text << '\n'; }

std::string FileError(const std::string& path, int error) {
  return OneLine(path) + ": " + std::strerror(error);
}

// `passPhrase` is set only when kExitOk is returned, and wiping it is then up to the caller.
// `confirm` matters only for a typed pass phrase; one from a file is taken as it is.
int ObtainPassPhrase(const TPassPhraseOptions& options, const std::string& prompt, bool confirm,
                     TNvdIo& io, std::string& passPhrase) {
  std::string raw;
  if (options.file) {
    std::string error;
    if (!ReadPassPhraseFile(*options.file, raw, error)) {
      SecureWipe(raw);
      PrintError(io, error);
      return kExitFailed;
    }
  } else {
    std::optional<std::string> typed = io.terminal.Ask(prompt);
    if (!typed) {
      PrintError(io,
                 "a pass phrase is needed and there is no terminal to ask for it on; "
                 "give --pass-phrase-file FILE");
      return kExitFailed;
    }
    raw = std::move(*typed);
    SecureWipe(*typed);
    if (confirm) {
      std::optional<std::string> again = io.terminal.Ask("Repeat the pass phrase: ");
      // No second answer counts as a mismatch, just like a different one.
      const bool same = again && *again == raw;
      if (again) SecureWipe(*again);
      if (!same) {
        SecureWipe(raw);
        PrintError(io, "the two pass phrases differ; nothing was written");
        return kExitFailed;
      }
    }
  }
  std::string converted = ArgumentToAnsi(raw);
  // This makes a copy, so `converted` and `raw` are each wiped afterwards.
  passPhrase.assign(converted);
  SecureWipe(converted);
  SecureWipe(raw);
  return kExitOk;
}

// Projects are skipped: a tree of two projects and five other nodes gives 5.
int ItemCount(const TDocTree& tree) {
  int items = 0;
  for (const TDocNode* node : tree.TreeOrder()) items += node->IsProject() ? 0 : 1;
  return items;
}

void PrintProblems(TNvdIo& io, const std::string& path, const std::vector<TDocProblem>& problems) {
  for (const TDocProblem& p : problems) {
    PrintError(io, OneLine(path) + ": " + (p.where.empty() ? "" : OneLine(p.where) + ": ") +
                       Flatten(p.text));
  }
}

bool IsDocumentPath(const std::string& path, TNvdIo& io) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    PrintError(io, FileError(path, errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    PrintError(io, OneLine(path) + ": is a folder, not a document");
    return false;
  }
  return true;
}

// lstat looks at the link itself, so without `replace` even a link whose target is gone counts as
// existing. If lstat fails for whatever reason, the path passes and the save has to report any
// real obstacle.
bool IsNewOrRegularFile(const std::string& path, bool replace, TNvdIo& io) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return true;
  if (!replace) {
    PrintError(io, OneLine(path) + ": already exists; give --force to replace it");
    return false;
  }
  // A link is followed to what it names; only a regular file is replaced.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    PrintError(io, OneLine(path) + ": is not a regular file; it is not replaced");
    return false;
  }
  return true;
}

// kExitOk also covers a damaged document, so callers must look at doc.outcome and doc.problems to
// tell whether it was read in full.
int OpenDocument(const std::string& path, const TOpenOptions& options, TNvdIo& io,
                 TOpenedDocument& doc) {
  if (!IsDocumentPath(path, io)) return kExitFailed;
  int passPhraseStatus = kExitOk;
  // Runs only if the reader needs a pass phrase. It keeps the status of the attempt in
  // passPhraseStatus, since the empty optional it returns cannot carry one. The prompt shows just
  // the last part of the path: "docs/work" asks for "work".
  auto ask = [&]() -> std::optional<std::string> {
    std::string passPhrase;
    const std::string name = std::filesystem::path(path).filename().string();
    passPhraseStatus = ObtainPassPhrase(
        options.passPhrase, "Pass phrase for " + OneLine(name) + ": ", false, io, passPhrase);
    if (passPhraseStatus != kExitOk) return std::nullopt;
    return passPhrase;
  };
  TQuietMessageBox quiet;
  TNoProgress progress;
  TOpenContext context{doc.tree, doc.encryption, doc.blowfish, quiet,
                       progress, doc.summary,    ask,          &doc.problems};
  context.decipher = options.decipher;
  context.deferPages = options.deferPages;
  if (options.checkPages) context.checkedPageBytes = &doc.checkedPageBytes;
  // A page that proves damaged when read makes the document one read in part.
  context.pagesDamaged = [&doc, path](const std::vector<TDocProblem>& problems) {
    doc.problems.insert(doc.problems.end(), problems.begin(), problems.end());
    // Later reports still add their problems, but the status and message change only once.
    if (doc.outcome.status != TOpenStatus::Loaded) return;
    doc.outcome.status = TOpenStatus::Damaged;
    doc.outcome.message = DamagedMessage(path);
    doc.outcome.kind = TMsgKind::Warning;
  };
  doc.outcome = OpenDocumentFile(path, context);
  switch (doc.outcome.status) {
    case TOpenStatus::Loaded:
    case TOpenStatus::Damaged:
      return kExitOk;
    case TOpenStatus::Cancelled:
      // ObtainPassPhrase has already printed why it failed, so its status is passed on without a
      // second message.
      return passPhraseStatus;
    case TOpenStatus::Refused:
      PrintError(io, Flatten(doc.outcome.message));
      // A separate status lets a script tell a refused pass phrase from other failures.
      return kExitWrongPassPhrase;
    case TOpenStatus::NotLoaded:
      break;
  }
  PrintError(io, Flatten(doc.outcome.message));
  return kExitFailed;
}

// The target is checked before anything else, so an existing file without `force` is left
// untouched. Questions raised while saving go to the error stream and are answered Yes.
bool SaveNewDocument(TDocTree& tree, TEncryptionState& encryption, TSummaryInformation& summary,
                     const std::string& path, bool force, TNvdIo& io, const TStrongKey* strong) {
  if (!IsNewOrRegularFile(path, force, io)) return false;
  TStderrMessageBox box(io.err);
  TBlowfish blowfish;
  TNoProgress progress;
  TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
  // A document that --force replaces is kept as a backup, as a save in the window keeps it.
  TSaveRequest request{path,     context,  encryption,
                       &summary, io.files, force ? kDefaultBackupCount : 0};
  request.strong = strong;
  const TSaveResult result = SaveDocumentFile(request);
  if (!result.saved) {
    PrintError(io, Flatten(result.error));
    return false;
  }
  return true;
}

}  // namespace nv::nvd
