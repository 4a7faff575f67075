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

// Notes each message of ReadEncryptionFlag as a problem of the file.
class TProblemBox final : public TMessageBox {
 public:
  explicit TProblemBox(std::vector<TDocProblem>& problems) : fProblems(problems) {}
  TMsgResult Show(TMsgKind, const std::string& text, TMsgButtons) override {
    fProblems.push_back({"", text});
    return TMsgResult::Ok;
  }

 private:
  std::vector<TDocProblem>& fProblems;
};

bool ReadPassPhraseFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read the pass phrase file " + FileError(path, errno);
    return false;
  }
  struct stat st;
  // A pipe serves as well, as in --pass-phrase-file <(command).
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    error = "the pass phrase file " + OneLine(path) + " is not a regular file or a pipe";
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bytes.reserve(static_cast<size_t>(st.st_size) + 1);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the pass phrase file " + FileError(path, errno);
      close(fd);
      SecureWipe(buffer, sizeof buffer);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kMaxPassPhraseFile) {
      error = "the pass phrase file " + OneLine(path) + " is too large to hold a pass phrase";
      close(fd);
      SecureWipe(buffer, sizeof buffer);
      return false;
    }
  }
  close(fd);
  SecureWipe(buffer, sizeof buffer);
  // The line end that closes the file is not part of the pass phrase.
  if (!bytes.empty() && bytes.back() == '\n') {
    bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  }
  return true;
}

}  // namespace

std::string Flatten(const std::string& text) {
  std::string out = text;
  for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, " ");
  return OneLine(out);
}

TMsgResult TStderrMessageBox::Show(TMsgKind, const std::string& text, TMsgButtons buttons) {
  fErr << "nvd: " << Flatten(text) << '\n';
  return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                              : TMsgResult::Ok;
}

void PrintError(TNvdIo& io, const std::string& text) { io.err << "nvd: " << text << '\n'; }

std::string FileError(const std::string& path, int error) {
  return OneLine(path) + ": " + std::strerror(error);
}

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
  passPhrase.assign(converted);
  SecureWipe(converted);
  SecureWipe(raw);
  return kExitOk;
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

int OpenDocument(const std::string& path, const TOpenOptions& options, TNvdIo& io,
                 TOpenedDocument& doc) {
  if (!IsDocumentPath(path, io)) return kExitFailed;
  const HRESULT kind = StgIsStorageFile(path);
  if (kind == S_FALSE) {
    PrintError(io, OneLine(path) + ": not a Norvane document (not a compound file)");
    return kExitFailed;
  }
  if (Failed(kind)) {
    PrintError(io, OneLine(path) + ": " + Flatten(SysErrorMessage(kind)));
    return kExitFailed;
  }

  std::string digest;
  bool encrypted;
  {
    TStderrMessageBox loud(io.err);
    TProblemBox noted(doc.problems);
    TMessageBox& box = options.quiet ? static_cast<TMessageBox&>(noted) : loud;
    encrypted = ReadEncryptionFlag(path, doc.encryption, box, digest);
  }
  if (encrypted && options.decipher) {
    std::string passPhrase;
    const std::string name = std::filesystem::path(path).filename().string();
    const int status = ObtainPassPhrase(
        options.passPhrase, "Pass phrase for " + OneLine(name) + ": ", false, io, passPhrase);
    if (status != kExitOk) return status;
    // An empty pass phrase never enciphered a document: no digest is taken as its check.
    doc.encryption.fPassword.assign(passPhrase);
    // The digest ignores bytes of 128 and above: the first project's caption tells pass
    // phrases apart that differ only there, as the program does.
    if (passPhrase.empty() || DigestPassPhrase(passPhrase) != digest ||
        !PassPhraseDeciphers(path, doc.encryption, doc.blowfish)) {
      SecureWipe(doc.encryption.fPassword);
      SecureWipe(passPhrase);
      doc.encryption.chkEncrypt = false;
      PrintError(io, "Incorrect pass phrase entered.");
      return kExitWrongPassPhrase;
    }
    SecureWipe(passPhrase);
    doc.encryption.chkEncrypt = true;
  } else {
    doc.encryption.chkEncrypt = false;
  }

  TQuietMessageBox quiet;
  TNoProgress progress;
  TDocIoContext context{doc.tree, doc.encryption, doc.blowfish, quiet, progress, {}, &doc.problems};
  doc.result = LoadResources(context, path);
  if (doc.result == TLoadResult::NotLoaded) {
    PrintProblems(io, path, doc.problems);
    if (doc.problems.empty()) PrintError(io, OneLine(path) + ": cannot be read");
    return kExitFailed;
  }
  return kExitOk;
}

TSummaryState LoadSummary(const std::string& path, TSummaryInformation& summary) {
  StoragePtr root;
  if (Failed(StgOpenStorage(path, STGM_SHARE_DENY_WRITE | STGM_READ, &root))) {
    return TSummaryState::Unreadable;
  }
  StreamPtr stream;
  const HRESULT hr =
      root->OpenStream(TSummaryInformation::StreamName, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
  if (hr == STG_E_FILENOTFOUND) return TSummaryState::Missing;
  if (Failed(hr)) return TSummaryState::Unreadable;
  return summary.LoadFromStream(stream) ? TSummaryState::Loaded : TSummaryState::Unreadable;
}

bool SaveNewDocument(TDocTree& tree, TEncryptionState& encryption, TSummaryInformation& summary,
                     const std::string& path, bool force, TNvdIo& io) {
  struct stat st;
  if (!force && lstat(path.c_str(), &st) == 0) {
    PrintError(io, OneLine(path) + ": already exists; give --force to replace it");
    return false;
  }
  TStderrMessageBox box(io.err);
  TBlowfish blowfish;
  TNoProgress progress;
  TDocIoContext context{tree, encryption, blowfish, box, progress, {}, nullptr};
  // A document that --force replaces is kept as a backup, as a save in the window keeps it.
  const TSaveResult result = SaveDocumentFile(
      {path, context, encryption, &summary, io.files, force ? kDefaultBackupCount : 0});
  if (!result.saved) {
    PrintError(io, Flatten(result.error));
    return false;
  }
  return true;
}

}  // namespace nv::nvd
