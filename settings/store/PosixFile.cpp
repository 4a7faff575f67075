/*
 * Reads and replaces whole files through fs::TFileSystem and creates private folders by direct
 * system calls. Calls of the seam report an error number or an HRESULT; ReplaceFile brings both to
 * one int, where 0 is success, and stops at the first failure with a message in `error`. A
 * replacement is written to a temporary file beside the target, flushed, published and renamed, in
 * that order, so the target's name leads to the old contents until the new ones are on disk.
 */
#include "settings/store/PosixFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nv {
namespace {

std::string Failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An HRESULT carries no error number that strerror could put into words, so a failure becomes a
// general EIO.
int FromResult(HRESULT result) { return Failed(result) ? EIO : 0; }

}  // namespace

bool MakePrivateFolders(const std::string& folder, std::string* error) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *error = Failure("cannot create the folder", folder, ENOTDIR);
    return false;
  }
  const std::string parent = Parent(folder);
  // "/" is its own parent, which ends the recursion.
  if (parent != folder && !MakePrivateFolders(parent, error)) return false;
  // EEXIST counts as success because another process may have made the folder since the stat
  // above.
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  *error = Failure("cannot create the folder", folder, errno);
  return false;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxSize,
                                         std::string* error, fs::TFileSystem& files) {
  fs::TFileInfo info;
  if (const int failure = files.Stat(path, &info)) {
    *error = Failure("cannot examine", path, failure);
    return std::nullopt;
  }
  // `error` stays untouched here; that is how a caller tells a missing file from an unreadable
  // one.
  if (info.kind == fs::TFileKind::Missing) return std::nullopt;
  if (info.kind != fs::TFileKind::File) {
    *error = path + " is not a regular file";
    return std::nullopt;
  }
  if (info.size > maxSize) {
    *error = path + " is too large";
    return std::nullopt;
  }
  std::shared_ptr<cfb::TByteStore> store;
  uint64_t size = 0;
  // The size is asked again from the opened store, since the file may have changed after Stat.
  if (Failed(files.OpenStore(path, cfb::TStoreMode::OpenRead, false, &store)) ||
      Failed(store->GetSize(&size)) || size > maxSize) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  size_t got = 0;
  if (Failed(store->ReadAt(0, bytes.data(), bytes.size(), &got))) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  // A file that shrank meanwhile gives fewer bytes than were asked for.
  bytes.resize(got);
  return bytes;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error,
                 fs::TFileSystem& files) {
  const std::string folder = Parent(path);
  fs::TFileInfo old;
  if (const int failure = files.Stat(path, &old)) {
    *error = Failure("cannot examine", path, failure);
    return false;
  }
  if (old.kind != fs::TFileKind::File && old.kind != fs::TFileKind::Missing) {
    *error = "cannot replace " + path + ": it is not a regular file";
    return false;
  }
  // A new file is the user's own and private.
  fs::TFileInfo fresh;
  fresh.kind = fs::TFileKind::File;
  fresh.permissions = 0600;
  fresh.owner = ::getuid();
  fresh.group = ::getgid();
  std::unique_ptr<fs::TTemporaryFile> temp;
  if (const int failure =
          files.CreateTemporary(path, old.kind == fs::TFileKind::File ? &old : &fresh, &temp)) {
    *error = Failure("cannot create a file beside", path, failure);
    return false;
  }
  std::shared_ptr<cfb::TByteStore> store;
  int failure =
      FromResult(files.OpenStore(temp->OpenName(), cfb::TStoreMode::OpenReadWrite, false, &store));
  if (!failure) failure = FromResult(store->WriteAt(0, bytes.data(), bytes.size()));
  if (!failure) failure = FromResult(store->Flush());
  store.reset();
  if (!failure) failure = temp->Flush();
  if (failure) {
    *error = Failure("cannot write the new", path, failure);
    return false;
  }
  // Rename is tried after Publish has returned 0; a failure of either leaves `path` unreplaced.
  if ((failure = temp->Publish()) || (failure = files.Rename(temp->RestingName(), path))) {
    *error = Failure("cannot replace", path, failure);
    return false;
  }
  temp->Release();
  temp.reset();
  fs::RemoveStaleTemporaries(files, path);
  files.FlushFolder(folder);  // the rename is done; this only makes it durable sooner
  return true;
}

}  // namespace nv
