// The file system of the machine through POSIX calls. A temporary file is created without a
// name (O_TMPFILE) where the file system allows it and is reached through /proc/self/fd until
// it is linked under its resting name; elsewhere it is a named hidden file from the start.
#pragma once

#include "platform/fs/FileSystem.h"

namespace nv::fs {

class TPosixFileSystem final : public TFileSystem {
 public:
  // `allowUnnamed` false always uses named temporary files (tests of the fallback).
  explicit TPosixFileSystem(bool allowUnnamed = true) : fAllowUnnamed(allowUnnamed) {}
  std::shared_ptr<cfb::TByteStoreFactory> Stores() override;
  int Stat(const std::string& path, TFileInfo* info) override;
  std::string Resolve(const std::string& path) override;
  int CreateTemporary(const std::string& target, const TFileInfo* existing,
                      std::unique_ptr<TTemporaryFile>* out) override;
  int FreeSpace(const std::string& folder, uint64_t* bytes) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Link(const std::string& existing, const std::string& name) override;
  int Remove(const std::string& path) override;
  int CreateFolder(const std::string& folder) override;
  int FlushFolder(const std::string& folder) override;
  int ReadFile(const std::string& path, uint64_t limit, std::string* bytes) override;
  int List(const std::string& folder, std::vector<std::string>* names) override;
  int LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) override;
  bool LockedElsewhere(const std::string& path, const TFileLock* own) override;
  bool ProcessAlive(int64_t pid) override;
  int64_t ProcessId() override;

 private:
  bool fAllowUnnamed;
};

}  // namespace nv::fs
