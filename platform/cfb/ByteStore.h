// The one seam through which the compound-file engine touches bytes: a byte store (a real file,
// memory, or a store that injects faults), and the replaceable factory that opens stores by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/HResult.h"

namespace nv::cfb {

// A random-access byte store. Every call returns S_OK or a failure code; nothing throws.
class TByteStore {
 public:
  virtual ~TByteStore() = default;
  // Reads up to `count` bytes at `offset`; `*got` is less than `count` only at the end.
  virtual HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) = 0;
  // Writes all `count` bytes at `offset` (growing the store) or fails.
  virtual HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) = 0;
  virtual HRESULT GetSize(uint64_t* size) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  // Makes everything written so far durable (fsync for a file). Fails when any of it may be lost.
  virtual HRESULT Flush() = 0;
};

// A store in memory.
class TMemoryByteStore final : public TByteStore {
 public:
  TMemoryByteStore() = default;
  explicit TMemoryByteStore(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override;
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override;
  HRESULT GetSize(uint64_t* size) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Flush() override { return S_OK; }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

 private:
  std::vector<uint8_t> fBytes;
};

// How a store is opened by name.
enum class TStoreMode {
  Peek,             // read only, no lock (the storage-file check)
  OpenRead,         // read only
  OpenReadWrite,    // read and write
  Create,           // new file; fails with STG_E_FILEALREADYEXISTS when the name exists
  CreateOrReplace,  // new file, truncating any file of that name
};

// Opens stores by file name. `exclusive` asks for a lock that no other open may share; a
// non-exclusive open shares only with other non-exclusive opens. A lock held by another open
// (in this process or another) gives STG_E_SHAREVIOLATION. Create modes take the lock before
// truncating, so a refused create leaves the old file as it was.
class TByteStoreFactory {
 public:
  virtual ~TByteStoreFactory() = default;
  virtual HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
                       std::shared_ptr<TByteStore>* out) = 0;
};

// Real files through POSIX calls: pread/pwrite, fsync on Flush, flock for the share modes.
class TPosixFileFactory final : public TByteStoreFactory {
 public:
  HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
               std::shared_ptr<TByteStore>* out) override;
};

// A file system in memory, for tests: files by name, with the same share rules as real files,
// and a model of what survives a crash. A file's bytes become durable when a handle to it is
// flushed; a name (created, renamed, linked or removed) becomes durable when its folder is
// flushed. Crash() puts everything back to what was durable. Names are folder paths joined by
// '/'; a name without '/' lies in the folder ".". The calls beyond Open return 0 or an errno.
class TMemoryFileSystem final : public TByteStoreFactory {
 public:
  HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
               std::shared_ptr<TByteStore>* out) override;
  bool Exists(const std::string& path) const;
  std::vector<uint8_t> Contents(const std::string& path) const;
  // Puts a file in place, durable at once (test set-up).
  void Put(const std::string& path, std::vector<uint8_t> bytes);

  // Creates a file that has no name in any folder yet; `*handle` opens it. It never
  // survives a crash unless Link gives it a name that does.
  int CreateUnnamed(std::string* handle);
  // Gives the file `existing` a second name; EEXIST when `name` is taken.
  int Link(const std::string& existing, const std::string& name);
  // Moves `from` to `to`, replacing a file there.
  int Rename(const std::string& from, const std::string& to);
  int Remove(const std::string& path);
  // The names directly in `folder`, sorted.
  std::vector<std::string> List(const std::string& folder) const;
  void FlushFolder(const std::string& folder);
  // Drops every byte and every name that was not made durable.
  void Crash();

  // Permissions as a file mode would give them to a user that is not root.
  void SetWritable(const std::string& path, bool writable);
  bool Writable(const std::string& path) const;
  void SetFolderWritable(const std::string& folder, bool writable);
  bool FolderWritable(const std::string& folder) const;
  // The 12 permission bits a file keeps (0666 for a new file), and its modification count.
  uint32_t Permissions(const std::string& path) const;
  void SetPermissions(const std::string& path, uint32_t permissions);
  // Ticks on each write or resize of the file; stands in for a modification time.
  int64_t ModifiedTick(const std::string& path) const;

  struct File;

 private:
  std::map<std::string, std::shared_ptr<File>> fFiles;
  std::map<std::string, std::shared_ptr<File>> fDurableNames;
  std::map<std::string, bool> fReadOnlyFolders;
  int64_t fUnnamed = 0;
};

// The folder of a path ("." when it has none, "/" for a name at the root) and its last part.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);
// `name` inside `folder`, with one slash between them.
std::string PathInFolder(const std::string& folder, const std::string& name);

// What a fault-injecting store does wrong. Counts run over every store of one factory.
struct TFaultPlan {
  int64_t failWriteNumber = 0;  // the Nth WriteAt (1-based) and every later one fails; 0: never
  int64_t failAfterBytes = -1;  // writes fail once this many bytes were written; -1: never
  bool failFlush = false;       // every Flush fails
  HRESULT error = STG_E_MEDIUMFULL;
};

// Wraps a store: applies a fault plan, and remembers what the last successful Flush made
// durable so that a test can drop everything written after it (a crash) with DropUnflushed.
class TFaultyByteStore final : public TByteStore {
 public:
  struct Counters {
    TFaultPlan plan;
    int64_t writes = 0;
    int64_t bytes = 0;
  };
  TFaultyByteStore(std::shared_ptr<TByteStore> inner, std::shared_ptr<Counters> counters);
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override;
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override;
  HRESULT GetSize(uint64_t* size) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Flush() override;
  // Puts the inner store back to what the last successful Flush (or the open) left, and fails
  // every later call with STG_E_REVERTED.
  void DropUnflushed();

 private:
  HRESULT Snapshot();
  std::shared_ptr<TByteStore> fInner;
  std::shared_ptr<Counters> fCounters;
  std::vector<uint8_t> fDurable;
  bool fDead = false;
};

// Refuses every open for writing, as the file system does for a read-only file (tests).
class TReadOnlyFileFactory final : public TByteStoreFactory {
 public:
  explicit TReadOnlyFileFactory(std::shared_ptr<TByteStoreFactory> inner)
      : fInner(std::move(inner)) {}
  HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
               std::shared_ptr<TByteStore>* out) override {
    if (mode != TStoreMode::Peek && mode != TStoreMode::OpenRead) return STG_E_ACCESSDENIED;
    return fInner->Open(path, mode, exclusive, out);
  }

 private:
  std::shared_ptr<TByteStoreFactory> fInner;
};

// Opens stores through another factory and wraps each in a TFaultyByteStore.
class TFaultyFileFactory final : public TByteStoreFactory {
 public:
  TFaultyFileFactory(std::shared_ptr<TByteStoreFactory> inner, TFaultPlan plan);
  HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
               std::shared_ptr<TByteStore>* out) override;
  // Every store opened so far that is still alive.
  std::vector<std::shared_ptr<TFaultyByteStore>> Stores() const;
  TFaultPlan& Plan() { return fCounters->plan; }
  int64_t Writes() const { return fCounters->writes; }

 private:
  std::shared_ptr<TByteStoreFactory> fInner;
  std::shared_ptr<TFaultyByteStore::Counters> fCounters;
  std::vector<std::weak_ptr<TFaultyByteStore>> fStores;
};

// The factory through which StgCreateDocfile, StgOpenStorage and StgIsStorageFile reach files
// by name; a TPosixFileFactory unless replaced. Test hook: SetByteStoreFactory installs another
// (for example a TFaultyFileFactory) and returns the previous one; nullptr restores the default.
std::shared_ptr<TByteStoreFactory> ByteStoreFactory();
std::shared_ptr<TByteStoreFactory> SetByteStoreFactory(std::shared_ptr<TByteStoreFactory> factory);

// Installs a factory for the lifetime of the object (tests).
class TScopedByteStoreFactory {
 public:
  explicit TScopedByteStoreFactory(std::shared_ptr<TByteStoreFactory> factory)
      : fPrevious(SetByteStoreFactory(std::move(factory))) {}
  ~TScopedByteStoreFactory() { SetByteStoreFactory(fPrevious); }
  TScopedByteStoreFactory(const TScopedByteStoreFactory&) = delete;
  TScopedByteStoreFactory& operator=(const TScopedByteStoreFactory&) = delete;

 private:
  std::shared_ptr<TByteStoreFactory> fPrevious;
};

}  // namespace nv::cfb
