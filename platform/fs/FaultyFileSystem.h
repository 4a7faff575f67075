// A file system that fails where a test asks: byte stores through cfb::TFaultyFileFactory,
// and each call of the seam by an errno of the plan. It can also stop after a number of
// steps that change something, as a machine that goes down: every later call fails and
// changes nothing (then the test drops what was not flushed, e.g. TMemoryFileSystem::Crash).
#pragma once

#include <functional>
#include <map>

#include "platform/fs/FileSystem.h"

namespace nv::fs {

struct TFsFaultPlan {
  cfb::TFaultPlan stores;  // faults of the byte stores
  int failTemporary = 0;   // errno of every CreateTemporary; 0: none
  int failPublish = 0;
  int failRename = 0;
  int failLink = 0;
  int failRemove = 0;
  int failFolderFlush = 0;
  // A folder on a file system of its own: a link or rename into or out of it fails with EXDEV.
  std::string otherDevice;
  int failFileFlush = 0;  // TTemporaryFile::Flush
  // ReadFile of these paths fails with the errno given.
  std::map<std::string, int> failRead;
  // Steps: a store opened to create or replace, a store write, resize or flush, a temporary
  // created, flushed or published, a rename, link, remove or folder flush. After this many the
  // file system stops. 0: never.
  int64_t stopAfterSteps = 0;
  // Called when the file system stops (a test may end the process there).
  std::function<void()> onStop;
};

class TFaultyFileSystem final : public TFileSystem {
 public:
  TFaultyFileSystem(std::shared_ptr<TFileSystem> inner, TFsFaultPlan plan);
  ~TFaultyFileSystem() override;

  TFsFaultPlan& Plan() { return fPlan; }
  // Steps taken so far, and whether the file system has stopped.
  int64_t Steps() const { return fSteps; }
  bool Stopped() const { return fStopped; }
  // Counts one step; false (and nothing may change) once stopped.
  bool Step();

  std::shared_ptr<cfb::TByteStoreFactory> Stores() override { return fStores; }
  int Stat(const std::string& path, TFileInfo* info) override;
  std::string Resolve(const std::string& path) override { return fInner->Resolve(path); }
  int CreateTemporary(const std::string& target, const TFileInfo* existing,
                      std::unique_ptr<TTemporaryFile>* out) override;
  int FreeSpace(const std::string& folder, uint64_t* bytes) override {
    return fInner->FreeSpace(folder, bytes);
  }
  int Rename(const std::string& from, const std::string& to) override;
  int Link(const std::string& existing, const std::string& name) override;
  int Remove(const std::string& path) override;
  int CreateFolder(const std::string& folder) override;
  int FlushFolder(const std::string& folder) override;
  int ReadFile(const std::string& path, uint64_t limit, std::string* bytes) override;
  int List(const std::string& folder, std::vector<std::string>* names) override;
  int LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) override {
    return fInner->LockFile(path, out);
  }
  bool LockedElsewhere(const std::string& path, const TFileLock* own) override {
    return fInner->LockedElsewhere(path, own);
  }
  bool ProcessAlive(int64_t pid) override { return fInner->ProcessAlive(pid); }
  int64_t ProcessId() override { return fInner->ProcessId(); }

 private:
  int Change(int planned);
  // EXDEV when `from` and `to` are on different sides of the plan's otherDevice.
  int AcrossDevices(const std::string& from, const std::string& to) const;

  std::shared_ptr<TFileSystem> fInner;
  TFsFaultPlan fPlan;
  std::shared_ptr<cfb::TByteStoreFactory> fStores;
  int64_t fSteps = 0;
  bool fStopped = false;
};

}  // namespace nv::fs
