// The entry points: compound files created and opened by name or on a byte store.
#include <cstring>
#include <new>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/Elements.h"
#include "platform/cfb/Endian.h"
#include "platform/cfb/Modes.h"
#include "platform/cfb/OpenFile.h"

namespace nv {

namespace cfb {

namespace {

// Has three outcomes: a failure of the store, S_FALSE for a file without the signature, and S_OK.
// S_FALSE is a success code that Failed() lets through, so a caller that needs a compound file
// must test for it. `header` must have room for kHeaderSize bytes.
HRESULT ReadHeader(TByteStore& store, uint8_t* header, uint64_t* size) {
  HRESULT hr = store.GetSize(size);
  if (Failed(hr)) return hr;
  size_t got = 0;
  hr = store.ReadAt(0, header, kHeaderSize, &got);
  if (Failed(hr)) return hr;
  if (got < 8 || std::memcmp(header, kSignature, 8) != 0) return S_FALSE;
  // A file that ends inside the header still gives S_OK. If it holds 100 bytes, those from 100 on
  // become zero, so no later check reads unset memory.
  if (got < kHeaderSize) std::memset(header + got, 0, kHeaderSize - got);
  return S_OK;
}

// S_OK for the header of a file of `size` bytes in a version this engine reads; otherwise why not:
// cut short, of an older or newer version, or damaged.
HRESULT CheckHeader(const uint8_t* header, uint64_t size) {
  // The size goes first because the zeros that fill up a short header would otherwise be judged as
  // fields, and a cut file could be reported as damaged.
  if (size < kHeaderSize) return NV_E_TRUNCATED;
  if (Get16(header + header::kByteOrder) != kByteOrder) return STG_E_DOCFILECORRUPT;
  const uint16_t major = Get16(header + header::kMajorVersion);
  // The version is settled before the sector shift, since the shift is only compared with the
  // values of versions 3 and 4. Another version is thus reported as too new or too old, not as
  // corrupt.
  if (major > kMajorVersion4) return STG_E_OLDDLL;
  if (major < kMajorVersion3) return STG_E_OLDFORMAT;
  const uint16_t shift = Get16(header + header::kSectorShift);
  if (shift != (major == kMajorVersion3 ? kSectorShift3 : kSectorShift4) ||
      Get16(header + header::kMiniSectorShift) != kMiniSectorShift ||
      Get32(header + header::kMiniCutoff) != kMiniStreamCutoff) {
    return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

HRESULT OpenOnStore(std::shared_ptr<TByteStore> store, uint32_t mode, StoragePtr* out) {
  uint8_t header[kHeaderSize];
  uint64_t size = 0;
  HRESULT hr = ReadHeader(*store, header, &size);
  if (Failed(hr)) return hr;
  // The signature is missing, which the Failed() test above does not catch.
  if (hr == S_FALSE) return STG_E_INVALIDHEADER;
  hr = CheckHeader(header, size);
  if (Failed(hr)) return hr;
  const uint16_t shift = Get16(header + header::kSectorShift);
  // Memory can run out while the tables are loaded or the objects made. The exception is turned
  // into a result here so that callers of the entry points see only an HRESULT.
  try {
    auto file = std::make_shared<TOpenFile>(std::move(store), shift, CanWrite(mode));
    hr = file->Load(header, size);
    if (Failed(hr)) {
      file->Abandon();
      return hr;
    }
    *out = NewRootStorage(file, mode);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CreateOnStore(std::shared_ptr<TByteStore> store, uint32_t mode, StoragePtr* out) {
  try {
    // Drops whatever the store held, whether or not `mode` has STGM_CREATE.
    HRESULT hr = store->SetSize(0);
    if (Failed(hr)) return hr;
    // A new file gets the version 3 sector size, while an opened one keeps the size its header
    // gives.
    auto file = std::make_shared<TOpenFile>(std::move(store), kSectorShift3, true);
    file->InitNew();
    // Committing the empty file before the root is handed out makes a store that cannot be written
    // fail the creation, not a later commit.
    hr = file->Commit();
    if (Failed(hr)) return hr;
    *out = NewRootStorage(file, mode & ~STGM_CREATE);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

}  // namespace cfb

namespace {

// The share modes are values of one field, not separate bits, so the field is masked out and
// compared whole. Reading with STGM_SHARE_DENY_WRITE (0x20) gives false and with
// STGM_SHARE_EXCLUSIVE (0x10) true; write access gives true under each share mode.
bool LocksExclusively(uint32_t mode) {
  const uint32_t share = mode & 0x70;
  return cfb::CanWrite(mode) || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
}

}  // namespace

HRESULT StgCreateDocfile(const std::string& fileName, uint32_t mode, StoragePtr* out) {
  if (!out) return STG_E_INVALIDPOINTER;
  out->reset();
  // The mode is checked before the store is opened, so a call with bad flags neither creates nor
  // replaces a file.
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (!cfb::CanWrite(mode)) return STG_E_INVALIDFLAG;
  std::shared_ptr<cfb::TByteStore> store;
  hr = cfb::ByteStoreFactory()->Open(
      fileName, (mode & STGM_CREATE) ? cfb::TStoreMode::CreateOrReplace : cfb::TStoreMode::Create,
      true, &store);
  if (Failed(hr)) return hr;
  return cfb::CreateOnStore(std::move(store), mode, out);
}

HRESULT StgOpenStorage(const std::string& fileName, uint32_t mode, StoragePtr* out) {
  if (!out) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  // Opening refuses STGM_CREATE instead of ignoring it, so a caller who expects a fresh file does
  // not get the old contents.
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  std::shared_ptr<cfb::TByteStore> store;
  hr = cfb::ByteStoreFactory()->Open(
      fileName, cfb::CanWrite(mode) ? cfb::TStoreMode::OpenReadWrite : cfb::TStoreMode::OpenRead,
      LocksExclusively(mode), &store);
  if (Failed(hr)) return hr;
  return cfb::OpenOnStore(std::move(store), mode, out);
}

// Judges by the signature alone: S_OK when it is there, S_FALSE when not. A file that CheckHeader
// would refuse, such as one cut short or of another version, still gives S_OK, so this does not
// promise that StgOpenStorage succeeds.
HRESULT StgIsStorageFile(const std::string& fileName) {
  std::shared_ptr<cfb::TByteStore> store;
  HRESULT hr = cfb::ByteStoreFactory()->Open(fileName, cfb::TStoreMode::Peek, false, &store);
  if (Failed(hr)) return hr;
  uint8_t header[cfb::kHeaderSize];
  uint64_t size = 0;
  return cfb::ReadHeader(*store, header, &size);
}

HRESULT StgCreateDocfileOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                                StoragePtr* out) {
  // The store is tested here because CreateOnStore uses it without a check of its own.
  if (!out || !store) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (!cfb::CanWrite(mode)) return STG_E_INVALIDFLAG;
  return cfb::CreateOnStore(std::move(store), mode, out);
}

HRESULT StgOpenStorageOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                              StoragePtr* out) {
  if (!out || !store) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  return cfb::OpenOnStore(std::move(store), mode, out);
}

}  // namespace nv
