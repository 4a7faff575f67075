// The seam over the compound-file engine's file system in memory (cfb::TMemoryFileSystem),
// for tests: what is not flushed can be dropped with Files().Crash(), and file and folder
// permissions bind as they would bind a user who is not root.
#pragma once

#include <cerrno>

#include "platform/fs/FileSystem.h"

namespace nv::fs {

class TInMemoryFileSystem final : public TFileSystem {
 public:
  // `allowUnnamed` false makes every temporary file named from the start, as on a file system
  // without O_TMPFILE.
  explicit TInMemoryFileSystem(bool allowUnnamed = true)
      : fFiles(std::make_shared<cfb::TMemoryFileSystem>()), fAllowUnnamed(allowUnnamed) {}
  cfb::TMemoryFileSystem& Files() { return *fFiles; }

  std::shared_ptr<cfb::TByteStoreFactory> Stores() override { return fFiles; }
  int Stat(const std::string& path, TFileInfo* info) override;
  std::string Resolve(const std::string& path) override { return path; }
  int CreateTemporary(const std::string& target, const TFileInfo* existing,
                      std::unique_ptr<TTemporaryFile>* out) override;
  int FreeSpace(const std::string&, uint64_t*) override { return ENOSYS; }
  int Rename(const std::string& from, const std::string& to) override {
    return fFiles->Rename(from, to);
  }
  int Link(const std::string& existing, const std::string& name) override {
    return fFiles->Link(existing, name);
  }
  int Remove(const std::string& path) override { return fFiles->Remove(path); }
  // Folders are there whenever a name is put in them.
  int CreateFolder(const std::string&) override { return 0; }
  int FlushFolder(const std::string& folder) override {
    fFiles->FlushFolder(folder);
    return 0;
  }
  int ReadFile(const std::string& path, uint64_t limit, std::string* bytes) override;
  int List(const std::string& folder, std::vector<std::string>* names) override {
    *names = fFiles->List(folder);
    return 0;
  }
  // Locks are taken, but no other process holds one.
  int LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) override;
  bool LockedElsewhere(const std::string&, const TFileLock*) override { return false; }
  // Only this "process" is alive; Restart ends it and starts another.
  bool ProcessAlive(int64_t pid) override { return pid == fProcessId; }
  int64_t ProcessId() override { return fProcessId; }
  // A crash and a new start: what was not durable is gone, and the process has a new id.
  void Restart() {
    fFiles->Crash();
    ++fProcessId;
  }

 private:
  std::shared_ptr<cfb::TMemoryFileSystem> fFiles;
  bool fAllowUnnamed;
  int64_t fProcessId = 4242;
};

}  // namespace nv::fs
