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

// A file system in memory, for tests: files by name, with the same share rules as real files.
class TMemoryFileSystem final : public TByteStoreFactory {
 public:
  HRESULT Open(const std::string& path, TStoreMode mode, bool exclusive,
               std::shared_ptr<TByteStore>* out) override;
  bool Exists(const std::string& path) const;
  std::vector<uint8_t> Contents(const std::string& path) const;
  void Put(const std::string& path, std::vector<uint8_t> bytes);

  struct File;

 private:
  std::map<std::string, std::shared_ptr<File>> fFiles;
};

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
