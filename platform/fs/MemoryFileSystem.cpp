/*
 * Keeps temporary files, locks, reads and stats on top of one shared in-memory file table, with
 * errno values as results. CreateTemporary hands out an object that shares ownership of that
 * table, so it can still clean up after the file system object is gone. Until Release is called,
 * destroying the temporary file also removes its resting name.
 */
#include "platform/fs/MemoryFileSystem.h"

#include <cerrno>

namespace nv::fs {
namespace {

class TMemoryTemporaryFile final : public TTemporaryFile {
 public:
  TMemoryTemporaryFile(std::shared_ptr<cfb::TMemoryFileSystem> files, std::string openName,
                       bool unnamed, std::string resting)
      : fFiles(std::move(files)),
        fOpenName(std::move(openName)),
        fResting(std::move(resting)),
        fUnnamed(unnamed),
        fNamed(!unnamed) {}
  // An unnamed file that was published has two names here: the open name goes in either case, the
  // resting name only if it was not released. A file named from the start has one name for both,
  // and it is removed at most once.
  ~TMemoryTemporaryFile() override {
    if (fNamed && !fReleased) fFiles->Remove(fResting);
    if (fUnnamed) fFiles->Remove(fOpenName);
  }
  const std::string& OpenName() const override { return fOpenName; }
  const std::string& RestingName() const override { return fResting; }
  bool Unnamed() const override { return fUnnamed; }
  // The store is found again by its open name; if that name is gone, the result is ENOENT.
  int Flush() override {
    std::shared_ptr<cfb::TByteStore> store;
    if (Failed(fFiles->Open(fOpenName, cfb::TStoreMode::Peek, false, &store))) return ENOENT;
    store->Flush();
    return 0;
  }
  // A file named from the start, or published before, has nothing left to link, so a repeated call
  // returns 0. A failed link leaves fNamed false, and the call can be made again.
  int Publish() override {
    if (fNamed) return 0;
    const int error = fFiles->Link(fOpenName, fResting);
    if (error == 0) fNamed = true;
    return error;
  }
  void Release() override { fReleased = true; }

 private:
  std::shared_ptr<cfb::TMemoryFileSystem> fFiles;
  std::string fOpenName;
  std::string fResting;
  bool fUnnamed;
  bool fNamed;
  bool fReleased = false;
};

}  // namespace

int TInMemoryFileSystem::Stat(const std::string& path, TFileInfo* info) {
  *info = {};
  if (fFiles->Exists(path)) {
    info->kind = TFileKind::File;
    info->size = fFiles->Contents(path).size();
    info->modifiedNs = fFiles->ModifiedTick(path);
    info->permissions = fFiles->Permissions(path);
    info->writable = fFiles->Writable(path);
    return 0;
  }
  // Folders are known only by what they hold, so a path with an empty listing counts as missing.
  // That is no error: the result is 0 and info keeps its cleared values.
  if (!fFiles->List(path).empty()) {
    info->kind = TFileKind::Folder;
    info->permissions = 0777;
    info->writable = fFiles->FolderWritable(path);
  }
  return 0;
}

int TInMemoryFileSystem::ReadFile(const std::string& path, uint64_t limit, std::string* bytes) {
  bytes->clear();
  // A path that only has entries below it is a folder and gives EINVAL; the limit below is
  // inclusive.
  if (!fFiles->Exists(path)) return fFiles->List(path).empty() ? ENOENT : EINVAL;
  const std::vector<uint8_t> contents = fFiles->Contents(path);
  if (contents.size() > limit) return EFBIG;
  bytes->assign(contents.begin(), contents.end());
  return 0;
}

int TInMemoryFileSystem::LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) {
  out->reset();
  if (!fFiles->Exists(path)) return ENOENT;
  *out = std::make_unique<TFileLock>();
  return 0;
}

int TInMemoryFileSystem::CreateTemporary(const std::string& target, const TFileInfo* existing,
                                         std::unique_ptr<TTemporaryFile>* out) {
  const uint32_t permissions = existing ? existing->permissions : 0666;
  out->reset();
  if (!fFiles->FolderWritable(FolderOfPath(target))) return EACCES;
  const std::string resting = TemporaryName(target, fProcessId, RandomToken());
  std::string openName = resting;
  if (fAllowUnnamed) {
    fFiles->CreateUnnamed(&openName);
  } else {
    std::shared_ptr<cfb::TByteStore> store;
    if (Failed(fFiles->Open(resting, cfb::TStoreMode::Create, false, &store))) return EEXIST;
  }
  // Set through the open name, since an unnamed file has nothing under its resting name until
  // Publish.
  fFiles->SetPermissions(openName, permissions);
  *out = std::make_unique<TMemoryTemporaryFile>(fFiles, openName, fAllowUnnamed, resting);
  return 0;
}

}  // namespace nv::fs
