// Sector I/O of a compound file over its byte store: byte reads and writes at file offsets, with
// the first failed write remembered until the file is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/HResult.h"

namespace nv::cfb {

class TSectorIo {
 public:
  // REQUIRES: `shift` is 9 or 12.
  TSectorIo(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable);

  uint32_t SectorSize() const { return fSectorSize; }
  uint16_t Shift() const { return fShift; }
  // Offset of sector `id` in the file (the header takes the first sector's place).
  uint64_t SectorOffset(uint32_t id) const { return (uint64_t{id} + 1) << fShift; }
  bool Writable() const { return fWritable; }

  // Reads beyond the end of the store give zero bytes (a short last sector).
  HRESULT ReadBytes(uint64_t offset, void* buffer, size_t count);
  // Fails with STG_E_ACCESSDENIED on a file opened for reading.
  HRESULT WriteBytes(uint64_t offset, const void* buffer, size_t count);
  // Cuts or grows the file to `size` bytes.
  HRESULT SetSize(uint64_t size);
  // Makes every write durable (fsync for a file).
  HRESULT Flush();

  HRESULT FirstError() const { return fFirstError; }
  void NoteError(HRESULT hr) {
    if (Failed(hr) && Succeeded(fFirstError)) fFirstError = hr;
  }

 private:
  std::shared_ptr<TByteStore> fStore;
  uint16_t fShift;
  uint32_t fSectorSize;
  bool fWritable;
  HRESULT fFirstError = S_OK;
};

}  // namespace nv::cfb
