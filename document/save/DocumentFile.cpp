/*
 * Writes a document into a temporary file, puts it in the place of the old one and turns whatever
 * went wrong into one message for the user. SaveDocumentFile runs the steps; WriteDocument does
 * the writing while TWriteOnSeam sends the engine's file access through TWatchedStores. A failure
 * therefore arrives twice, as the writers' reason and as the first store error, and the store
 * error decides which text is shown and whether the messages in THeldMessages are passed on. For a
 * full disk the document is written a second time, into memory, to learn its size.
 */
#include "document/save/DocumentFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "document/save/Backups.h"
#include "document/strong/StrongDocument.h"
#include "platform/fs/MemoryFileSystem.h"
#include "platform/text/ByteSize.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

using fs::TFileInfo;
using fs::TFileKind;

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error) + ".";
}

// The engine's text for a failure of the new file, as the end of a sentence.
std::string StoreError(HRESULT hr) {
  // Shaped to follow "reason: ", so "Cannot write %1." would become "cannot write the new file."
  // The final stop is taken off and put back, which gives one stop whether or not the engine's
  // text had its own.
  std::string text = SysErrorMessage(hr);
  for (size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, "the new file");
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text + ".";
}

// A used-up quota and a file over the size limit are reported as a full disk too.
bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// The writers' messages, held back: on a failure of the disk they would only repeat it, and
// warn of damage to a file that is discarded.
class THeldMessages final : public TMessageBox {
 public:
  // The writer gets its answer at once, No to a question and Ok otherwise, before the user has
  // seen the text. What the user answers when PassOn shows it later has no effect.
  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) override {
    fHeld.push_back({kind, text, buttons});
    return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::No
                                                                                : TMsgResult::Ok;
  }
  void PassOn(TMessageBox& to) const {
    for (const auto& m : fHeld) to.Show(m.kind, m.text, m.buttons);
  }

 private:
  struct Held {
    TMsgKind kind;
    std::string text;
    TMsgButtons buttons;
  };
  std::vector<Held> fHeld;
};

// Stores of the seam that remember the first failure of any of them.
class TWatchedStores final : public cfb::TByteStoreFactory {
 public:
  explicit TWatchedStores(std::shared_ptr<cfb::TByteStoreFactory> inner)
      : fInner(std::move(inner)) {}
  HRESULT Open(const std::string& path, cfb::TStoreMode mode, bool exclusive,
               std::shared_ptr<cfb::TByteStore>* out) override {
    std::shared_ptr<cfb::TByteStore> inner;
    const HRESULT hr = Note(fInner->Open(path, mode, exclusive, &inner));
    if (Failed(hr)) {
      out->reset();
      return hr;
    }
    *out = std::make_shared<Store>(std::move(inner), *this);
    return S_OK;
  }
  HRESULT FirstFailure() const { return fFirstFailure; }

 private:
  // The first failure is kept because later ones tend to follow from it: if a write reports
  // STG_E_MEDIUMFULL and a flush then fails differently, the save must still see the full disk.
  // The result is handed back unchanged, so the engine behaves as it would without the watching.
  HRESULT Note(HRESULT hr) {
    if (Failed(hr) && fFirstFailure == S_OK) fFirstFailure = hr;
    return hr;
  }
  class Store final : public cfb::TByteStore {
   public:
    Store(std::shared_ptr<cfb::TByteStore> inner, TWatchedStores& owner)
        : fInner(std::move(inner)), fOwner(owner) {}
    HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
      return fOwner.Note(fInner->ReadAt(offset, buffer, count, got));
    }
    HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
      return fOwner.Note(fInner->WriteAt(offset, buffer, count));
    }
    HRESULT GetSize(uint64_t* size) override { return fOwner.Note(fInner->GetSize(size)); }
    HRESULT SetSize(uint64_t size) override { return fOwner.Note(fInner->SetSize(size)); }
    HRESULT Flush() override { return fOwner.Note(fInner->Flush()); }

   private:
    std::shared_ptr<cfb::TByteStore> fInner;
    // A plain reference, so a store must not be used after the factory that opened it is gone.
    TWatchedStores& fOwner;
  };
  std::shared_ptr<cfb::TByteStoreFactory> fInner;
  HRESULT fFirstFailure = S_OK;
};

// The writers open the file by name through the compound-file engine: for the duration of
// the write the engine reaches the seam's stores.
class TWriteOnSeam {
 public:
  explicit TWriteOnSeam(fs::TFileSystem& files)
      : fStores(std::make_shared<TWatchedStores>(files.Stores())), fScope(fStores) {}
  HRESULT FirstFailure() const { return fStores->FirstFailure(); }

 private:
  // Declared before fScope, which is built from it; in the other order fScope would receive a
  // pointer not yet constructed. On destruction the scope ends first.
  std::shared_ptr<TWatchedStores> fStores;
  cfb::TScopedByteStoreFactory fScope;
};

// Brings both ways of failing, a false result and an exception, down to false with a text in
// `error`.
bool WriteSummary(TSummaryInformation& summary, const std::string& path, std::string& error) {
  try {
    if (summary.CreateInFile(path)) return true;
    error = "the document properties could not be written";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

// Writes flag, tree and summary into the file `name` (which exists, empty). An empty reason
// means success.
std::string WriteDocument(const TSaveRequest& request, const std::string& name,
                          TMessageBox& messages) {
  // The same context as the request's except for the messages, which go to the box given here, so
  // that the caller can hold them back.
  TDocIoContext io{request.io.TV1,   request.io.encryption,       request.io.fBlowfish, messages,
                   request.io.PBar1, request.io.clearCurrentPage, request.io.problems};
  if (request.strong) return WriteStrongDocument(name, io, request.summary, *request.strong);
  if (!StoreEncryptionFlag(name, request.encryption, messages))
    return "the encryption flag could not be written";
  if (!SaveResources(io, name)) return "not all of the tree could be written";
  std::string summaryError;
  if (request.summary && !WriteSummary(*request.summary, name, summaryError)) {
    // SaveDocumentFile puts "." or ": " after the reason, so a stop at its end is dropped to avoid
    // "..".
    return summaryError.empty() || summaryError.back() != '.'
               ? summaryError
               : summaryError.substr(0, summaryError.size() - 1);
  }
  return {};
}

// How large the document's file is: written once more into memory.
uint64_t MeasuredSize(const TSaveRequest& request) {
  fs::TInMemoryFileSystem memory;
  const std::string name = "/measure/document";
  // WriteDocument expects the file to exist and be empty.
  memory.Files().Put(name, {});
  TEncryptionState encryption = request.encryption;
  TSaveRequest copy{request.path, request.io, encryption, request.summary};
  copy.strong = request.strong;
  THeldMessages ignored;
  {
    TWriteOnSeam seam(memory);
    // 0 stands for an unknown size; DiskFullText then leaves out both the size and the free space.
    if (!WriteDocument(copy, name, ignored).empty()) return 0;
  }
  return memory.Files().Contents(name).size();
}

std::string DiskFullText(const TSaveRequest& request, fs::TFileSystem& files,
                         const std::string& folder) {
  std::string text = "the disk is full";
  if (const uint64_t needed = MeasuredSize(request)) {
    text += "; the document needs " + text::ByteSizeText(needed);
    uint64_t free = 0;
    if (files.FreeSpace(folder, &free) == 0)
      text += " and " + text::ByteSizeText(free) + " are free";
  }
  return text + ".";
}

}  // namespace

// The order of the steps carries the guarantee: whatever can fail early is done while the old file
// still has its name, and nothing old is pruned until the new file is in place. A return before
// the final rename leaves the temporary file to the destructor of `temp`.
TSaveResult SaveDocumentFile(const TSaveRequest& request) {
  fs::TFileSystem& files = request.files ? *request.files : fs::SystemFileSystem();
  TSaveResult result;
  // Everything below works on the file a link names. Renaming over request.path itself would
  // replace the link; that path serves only for the message.
  const std::string target = files.Resolve(request.path);
  const std::string folder = fs::FolderOfPath(target);
  const std::string failed = "The document could not be saved to " + request.path + ": ";
  const std::string unchanged = " The file on disk was not changed.";
  // Each reason has to bring its own final stop, since the sentence about the unchanged file
  // follows directly.
  auto fail = [&](const std::string& reason) {
    result.error = failed + reason + unchanged;
    return result;
  };
  std::unique_ptr<fs::TTemporaryFile> temp;
  // The space the discarded file held is free again before it is counted.
  auto diskFull = [&] {
    temp.reset();
    return fail(DiskFullText(request, files, folder));
  };

  TFileInfo old;
  if (const int error = files.Stat(target, &old))
    return fail(SystemError("it cannot be examined", error));
  if (old.kind == TFileKind::Folder) return fail("that is a folder.");
  if (old.kind == TFileKind::Other) return fail("that is not a regular file.");
  // A rename could replace a file that may not be written to; refuse as a write would.
  if (old.kind == TFileKind::File && !old.writable)
    return fail(SystemError("the file cannot be written", EACCES));
  if (request.expected && ChangedElsewhere(files, target, *request.expected)) {
    result.changedElsewhere = true;
    return fail("the file was changed by another program since it was opened or saved.");
  }

  // A missing file is no error: it passes the checks above, and the save then makes no backup and
  // has no old file to model the new one on.
  const bool existed = old.kind == TFileKind::File;
  // A rename brings in a new file with its own permissions, so `old` is handed over for the new
  // file to take them from.
  if (const int error = files.CreateTemporary(target, existed ? &old : nullptr, &temp)) {
    if (IsDiskFull(error)) return diskFull();
    return fail(SystemError("cannot create a file in " + folder, error));
  }

  const bool boxBefore = request.encryption.chkEncrypt;
  THeldMessages held;
  std::string reason;
  // Outlives the block because the seam, and the failure it recorded, end with it. After the block
  // the engine is back on its former stores.
  HRESULT storeFailure;
  {
    TWriteOnSeam seam(files);
    reason = WriteDocument(request, temp->OpenName(), held);
    storeFailure = seam.FirstFailure();
  }
  // Three cases: a full disk replaces the writers' reason, another store failure is added to it,
  // and with no store failure the cause lies in the document, so the held messages are shown.
  if (!reason.empty()) {
    request.encryption.chkEncrypt = boxBefore;
    if (storeFailure == STG_E_MEDIUMFULL) return diskFull();
    if (Failed(storeFailure)) return fail(reason + ": " + StoreError(storeFailure));
    held.PassOn(request.io.messages);
    return fail(reason + ".");
  }
  held.PassOn(request.io.messages);

  // Flushed before it gets a name: otherwise a crash after the rename could leave the document's
  // name on a file whose bytes never reached the disk.
  if (const int error = temp->Flush()) {
    if (IsDiskFull(error)) return diskFull();
    return fail(SystemError("the new file could not be flushed to the disk", error));
  }
  if (const int error = temp->Publish()) {
    if (IsDiskFull(error)) return diskFull();
    return fail(SystemError("the new file could not be given a name", error));
  }
  std::string backup;
  bool backupRenamed = false;
  // Made only once the new file is complete, so a failed write costs no backup, and where the
  // backup is a rename the document is without its name only briefly.
  if (existed && request.keepBackups > 0) {
    if (const int error = KeepBackup(files, target, &backup, &backupRenamed, request.backupFolder))
      return fail(SystemError("the backup of the old file could not be made", error));
  }
  // Locked before it has the name, so that no second program finds the document unlocked.
  std::unique_ptr<fs::TFileLock> lock;
  if (request.lock) files.LockFile(temp->OpenName(), &lock);
  if (const int error = files.Rename(temp->RestingName(), target)) {
    // After a link or a copy the document still has its name, and there is nothing to undo.
    if (backupRenamed) files.Rename(backup, target);  // the old file back under its name
    return fail(SystemError("the new file could not replace the old one", error));
  }
  // The file now belongs to `target`, so `temp` has to let go of it before it is destroyed.
  temp->Release();
  temp.reset();
  // Until here the caller's lock on the old file is untouched, so a failed save leaves it held;
  // the assignment gives it up.
  if (request.lock) *request.lock = std::move(lock);
  // With two backups to keep there are three for a moment; the oldest goes now that the save can
  // no longer fail.
  if (existed && request.keepBackups > 0)
    PruneBackups(files, target, request.keepBackups, request.backupFolder);
  fs::RemoveStaleTemporaries(files, target);
  // The rename is done; a folder that cannot be flushed only weakens durability.
  files.FlushFolder(folder);
  result.saved = true;
  // Read from the file in its final place, so that the caller can hand it in as `expected` at the
  // next save.
  ReadFileIdentity(files, target, &result.identity);
  return result;
}

}  // namespace nv
