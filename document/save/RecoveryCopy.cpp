/*
 * Keeps a recovery copy of a document in a separate folder, beside a small origin file holding the
 * document's path. Write makes the folder, the origin and then the copy; List finds the copies and
 * reads their origins; Remove deletes the pair. Write and Remove both derive the names through
 * CopyPath, so they meet only when given the same document path. The strong key is kept between
 * writes for reuse.
 */
#include "document/save/RecoveryCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/save/PathKey.h"

namespace nv {
namespace {

constexpr char kCopyExtension[] = ".nvd";
constexpr char kOriginExtension[] = ".origin";

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A relative value is passed over: XDG_STATE_HOME=state falls through to HOME. With no absolute
// path in either the result is empty.
std::string RecoveryFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/norvane/recovery";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/norvane/recovery";
  return {};
}

std::string TRecoveryCopies::CopyPath(const std::string& document) {
  // Unnamed documents are told apart by process only: process 4711 has one copy, unnamed-4711.nvd,
  // for all of them.
  const std::string name = document.empty() ? "unnamed-" + std::to_string(fFiles.ProcessId())
                                            : PathKey(fs::AbsolutePath(document));
  return fs::PathInFolder(fFolder, name + kCopyExtension);
}

int TRecoveryCopies::WriteOrigin(const std::string& copy, const std::string& document) {
  const std::string origin = copy + kOriginExtension;
  std::unique_ptr<fs::TTemporaryFile> temp;
  if (const int error = fFiles.CreateTemporary(origin, nullptr, &temp)) return error;
  std::shared_ptr<cfb::TByteStore> store;
  if (Failed(fFiles.OpenStore(temp->OpenName(), cfb::TStoreMode::CreateOrReplace, true, &store)) ||
      Failed(store->WriteAt(0, document.data(), document.size())) || Failed(store->Flush()))
    return EIO;
  store.reset();
  if (const int error = temp->Publish()) return error;
  // The origin gets its final name only after its text is written and flushed, so a failed write
  // leaves an earlier origin in place.
  if (const int error = fFiles.Rename(temp->RestingName(), origin)) return error;
  temp->Release();
  return 0;
}

std::string TRecoveryCopies::ReadOrigin(const std::string& copy) {
  std::shared_ptr<cfb::TByteStore> store;
  if (Failed(fFiles.OpenStore(copy + kOriginExtension, cfb::TStoreMode::Peek, false, &store)))
    return {};
  uint64_t size = 0;
  // The size decides how much memory is taken, so anything over 64 KiB is refused before the
  // allocation.
  if (Failed(store->GetSize(&size)) || size > 65536) return {};
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (Failed(store->ReadAt(0, text.data(), text.size(), &got))) return {};
  text.resize(got);
  return text;
}

TSaveResult TRecoveryCopies::Write(const std::string& document, TSaveRequest request) {
  TSaveResult result;
  if (fFolder.empty()) {
    result.error = "There is no folder for recovery copies (neither XDG_STATE_HOME nor HOME).";
    return result;
  }
  if (const int error = fFiles.CreateFolder(fFolder)) {
    result.error = "The folder " + fFolder +
                   " for recovery copies cannot be made: " + std::strerror(error) + ".";
    return result;
  }
  const std::string copy = CopyPath(document);
  fs::RemoveStaleTemporaries(fFiles, copy + kOriginExtension);
  // The origin goes first: if the save then fails, List ignores an origin alone, while a copy
  // without one would name no document.
  if (const int error = WriteOrigin(copy, fs::AbsolutePath(document))) {
    result.error =
        "The recovery copy cannot be written to " + fFolder + ": " + std::strerror(error) + ".";
    return result;
  }
  if (request.encryption.chkEncrypt && !request.strong) {
    const std::string& passPhrase = request.encryption.fPassword;
    // A key from an earlier write is reused under the current pass phrase; otherwise one is
    // created, and if that fails the next write tries again.
    if (fKey ? !fKey->EnsureWrappedUnder(passPhrase, fCosts)
             : !(fKey = TStrongKey::Create(passPhrase, fCosts))) {
      result.error = "The recovery copy cannot be encrypted: not enough memory.";
      return result;
    }
    request.strong = &*fKey;
  }
  request.path = copy;
  request.summary = nullptr;  // its texts would be in the clear
  request.files = &fFiles;
  request.keepBackups = 0;
  request.expected = nullptr;
  return SaveDocumentFile(request);
}

void TRecoveryCopies::Remove(const std::string& document) {
  const std::string copy = CopyPath(document);
  // The copy goes first, so stopping in between leaves only an origin, which List passes over.
  fFiles.Remove(copy);
  fFiles.Remove(copy + kOriginExtension);
  fFiles.FlushFolder(fFolder);
}

std::vector<TRecoveryCopy> TRecoveryCopies::List() {
  std::vector<TRecoveryCopy> copies;
  std::vector<std::string> names;
  if (fFolder.empty() || fFiles.List(fFolder, &names) != 0) return copies;
  for (const std::string& name : names) {
    // An origin's name ends in .nvd.origin, so it never passes for a copy.
    if (!EndsWith(name, kCopyExtension) || name[0] == '.') continue;
    TRecoveryCopy copy;
    copy.path = fs::PathInFolder(fFolder, name);
    fs::TFileInfo info;
    if (fFiles.Stat(copy.path, &info) != 0 || info.kind != fs::TFileKind::File) continue;
    copy.size = info.size;
    copy.modifiedNs = info.modifiedNs;
    copy.document = ReadOrigin(copy.path);
    copies.push_back(std::move(copy));
  }
  // Newest first; copies with equal times come in no fixed order.
  std::sort(copies.begin(), copies.end(), [](const TRecoveryCopy& a, const TRecoveryCopy& b) {
    return a.modifiedNs > b.modifiedNs;
  });
  return copies;
}

}  // namespace nv
