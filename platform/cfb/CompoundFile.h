// The compound-file engine's public interface: storages and streams of a Compound File Binary
// file as reference-counted objects, opened and created through the platform-like entry points.
//
// A storage or stream stays usable while a reference to it is held; the file closes when the
// last reference to its root and to every element opened in it is gone. Writes go to the file
// as they are made, small ones gathered by blocks of the file (there is no transacted mode);
// the directory, FAT and header are written by
// IStorage::Commit on the root, and by the release of the last reference when Commit was not
// called after the last change. Only Commit tells whether everything reached the disk: it writes
// every pending byte, fsyncs, and returns S_OK only when every write since the file was opened
// succeeded. Version 3 files are written; versions 3 and 4 are read (and modified in place).
//
// Element names are UTF-16, at most 31 code units, without '/', '\\', ':' or '!'. Names compare
// as the format orders them: shorter first, then code unit by code unit after simple upper-casing,
// so a lookup ignores case ("data" finds "DATA").
//
// Inside a file every storage and stream is opened STGM_SHARE_EXCLUSIVE; a second open of an
// element that is open gives STG_E_ACCESSDENIED. A file opened for writing, or with
// STGM_SHARE_EXCLUSIVE or STGM_SHARE_DENY_READ, is locked exclusively; a read-only open with
// another share mode takes a shared lock. A conflicting open gives STG_E_SHAREVIOLATION.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/HResult.h"
#include "platform/text/Utf16.h"

namespace nv {

struct CLSID {
  uint8_t bytes[16] = {};
  bool operator==(const CLSID&) const = default;
};

// 100-nanosecond intervals since 1601-01-01 UTC.
using FILETIME = uint64_t;

enum STGTY : uint32_t { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_ROOT = 5 };
enum STREAM_SEEK : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
constexpr uint32_t STATFLAG_DEFAULT = 0;
constexpr uint32_t STATFLAG_NONAME = 1;
constexpr uint32_t STGC_DEFAULT = 0;

struct STATSTG {
  std::u16string name;  // empty with STATFLAG_NONAME
  STGTY type = STGTY_STREAM;
  uint64_t size = 0;  // streams only
  FILETIME modified = 0;
  FILETIME created = 0;
  FILETIME accessed = 0;
  uint32_t mode = 0;  // the mode the element was opened with; 0 in an enumeration
  CLSID clsid;
  uint32_t stateBits = 0;
};

class IStream {
 public:
  virtual ~IStream() = default;
  // Reads up to `count` bytes at the position; fewer only at the end of the stream.
  // `read` may be null. Needs read access.
  virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  // Writes `count` bytes at the position, growing the stream. `written` may be null.
  // Needs write access. On failure `written` tells how many bytes were stored.
  virtual HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
  // origin: STREAM_SEEK_SET / _CUR / _END. A target before the start gives
  // STG_E_INVALIDFUNCTION and leaves the position. `newPosition` may be null.
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  // Grows (with zero bytes) or shrinks the stream; the position is not moved.
  virtual HRESULT SetSize(uint64_t newSize) = 0;
  virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;
  // Same as IStorage::Commit of the file's root.
  virtual HRESULT Commit(uint32_t flags) = 0;
};

class IStorage;
using StoragePtr = std::shared_ptr<IStorage>;
using StreamPtr = std::shared_ptr<IStream>;

class IStorage {
 public:
  virtual ~IStorage() = default;
  // Creates a stream. With STGM_CREATE an element of that name (stream or storage) is replaced;
  // without it an existing name gives STG_E_FILEALREADYEXISTS.
  virtual HRESULT CreateStream(const std::u16string& name, uint32_t mode, StreamPtr* out) = 0;
  // Missing: STG_E_FILENOTFOUND. Open already: STG_E_ACCESSDENIED.
  virtual HRESULT OpenStream(const std::u16string& name, uint32_t mode, StreamPtr* out) = 0;
  virtual HRESULT CreateStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) = 0;
  virtual HRESULT OpenStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) = 0;
  // Removes an element that is not open (with everything below it).
  virtual HRESULT DestroyElement(const std::u16string& name) = 0;
  virtual HRESULT RenameElement(const std::u16string& oldName, const std::u16string& newName) = 0;
  // The children in the format's name order.
  virtual HRESULT EnumElements(std::vector<STATSTG>* out) = 0;
  virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;
  virtual HRESULT SetClass(const CLSID& clsid) = 0;
  virtual HRESULT SetStateBits(uint32_t bits, uint32_t mask) = 0;
  // Times of a child element (or of this storage when `name` is empty); a zero time is kept.
  virtual HRESULT SetElementTimes(const std::u16string& name, FILETIME created, FILETIME accessed,
                                  FILETIME modified) = 0;
  // Writes the directory, mini FAT, FAT, DIFAT and header, then makes the file durable (fsync).
  // S_OK only when every write since the open succeeded; otherwise the first failure code.
  // On a read-only file it does nothing and returns S_OK.
  virtual HRESULT Commit(uint32_t flags) = 0;
};

// Creates a compound file (mode needs write access; STGM_CREATE replaces an existing file,
// otherwise an existing file gives STG_E_FILEALREADYEXISTS). STGM_TRANSACTED is not supported
// (STG_E_INVALIDFLAG). The file name is a UTF-8 path.
HRESULT StgCreateDocfile(const std::string& fileName, uint32_t mode, StoragePtr* out);
// Opens a compound file for reading (STGM_READ) or reading and writing.
// Missing file: STG_E_FILENOTFOUND; not a compound file (no signature): STG_E_INVALIDHEADER;
// cut short: NV_E_TRUNCATED; otherwise damaged: STG_E_DOCFILECORRUPT; a version before 3:
// STG_E_OLDFORMAT; a version after 4: STG_E_OLDDLL. SysErrorMessage tells each apart. A file
// opened for reading has the chain of each stream of 4096 bytes or more checked as far as it is
// read: its damage is then the result of the read.
HRESULT StgOpenStorage(const std::string& fileName, uint32_t mode, StoragePtr* out);
// What a file opened for reading leaves to its reads: walks the chain of every stream that was
// not read whole, as its read would, and gives the first fault. S_OK for a file opened for
// writing, which was checked whole at open; STG_E_UNIMPLEMENTEDFUNCTION for another engine's.
HRESULT CheckEveryChain(IStorage& storage);
// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(const std::string& fileName);

// The same on a store the caller opened (fuzzing, tests, files in memory).
HRESULT StgCreateDocfileOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                                StoragePtr* out);
HRESULT StgOpenStorageOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                              StoragePtr* out);

// Element names from and to UTF-8.
using text::Utf16ToUtf8;
using text::Utf8ToUtf16;

}  // namespace nv
