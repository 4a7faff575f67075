// Sector I/O of a compound file over its byte store. The many small reads and writes of stream
// values go through a few cached blocks of the file, so they cost one store call per block
// rather than one per value; transfers of a block or more go to the store directly. A block
// that is entered at its start, or right after the block loaded before it, is read whole; one
// entered elsewhere (a jump, as to the start of each large stream) first gets only the pages
// asked for, and the rest when it is used beyond them. A failed write is remembered until the
// file is closed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/HResult.h"

namespace nv::cfb {

class TSectorIo {
 public:
  // Bytes per cached block, a multiple of every sector size, and the number of blocks kept.
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kBlocks = 8;
  // The unit of the first read of a block entered by a jump.
  static constexpr size_t kPageSize = 4 * 1024;

  // REQUIRES: `shift` is 9 or 12.
  TSectorIo(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable);

  uint32_t SectorSize() const { return fSectorSize; }
  uint16_t Shift() const { return fShift; }
  // Offset of sector `id` in the file (the header takes the first sector's place).
  uint64_t SectorOffset(uint32_t id) const { return (uint64_t{id} + 1) << fShift; }
  bool Writable() const { return fWritable; }
  const std::shared_ptr<TByteStore>& Store() const { return fStore; }

  // Reads beyond the end of the store give zero bytes (a short last sector).
  HRESULT ReadBytes(uint64_t offset, void* buffer, size_t count);
  // The same straight from the store, around the cache: for the tables, read once at open, so
  // that opening reads nothing but them.
  HRESULT ReadDirect(uint64_t offset, void* buffer, size_t count);
  // Fails with STG_E_ACCESSDENIED on a file opened for reading. A write of part of a sector may
  // stay in a cached block until a later call writes it back; its failure is then reported by
  // that call and by FirstError. Any other failure (a block that had to be read in first
  // included) is kept as FirstError too.
  HRESULT WriteBytes(uint64_t offset, const void* buffer, size_t count);
  // Writes back every cached change, then cuts or grows the file to `size` bytes.
  HRESULT SetSize(uint64_t size);
  // Writes back every cached change and makes every write durable (fsync for a file).
  HRESULT Flush();

  HRESULT FirstError() const { return fFirstError; }
  void NoteError(HRESULT hr) {
    if (Failed(hr) && Succeeded(fFirstError)) fFirstError = hr;
  }

 private:
  HRESULT Write(uint64_t offset, const void* buffer, size_t count);

  struct TBlock {
    static constexpr uint64_t kNone = UINT64_MAX;
    uint64_t start = kNone;  // file offset, a multiple of kBlockSize
    std::unique_ptr<uint8_t[]> bytes;
    size_t validFrom = 0, validTo = 0;  // the bytes that hold the file's; the changes lie in them
    size_t dirtyFrom = 0, dirtyTo = 0;  // the changed bytes not yet in the store
    uint64_t lastUse = 0;
    bool Holds(uint64_t offset) const { return start != kNone && offset - start < kBlockSize; }
  };

  HRESULT StoreRead(uint64_t offset, uint8_t* buffer, size_t count);
  HRESULT LargeIo(uint64_t offset, uint8_t* buffer, size_t count, bool write);
  HRESULT CachedIo(uint64_t offset, uint8_t* buffer, size_t count, bool write);
  TBlock* Cached(uint64_t start);
  // The cached block at `start`, holding the file's bytes [from, to) of it.
  HRESULT BlockAt(uint64_t start, size_t from, size_t to, TBlock** out);
  // Reads what `block`, the file's bytes from `start`, lacks of [from, to) and of the bytes
  // between that and what it holds, so that what it holds stays one range.
  HRESULT Fill(TBlock& block, uint64_t start, size_t from, size_t to);
  HRESULT WriteBack(TBlock& block);
  HRESULT WriteBackAll();
  // Direct transfers of whole sectors, kept coherent with the cached blocks.
  HRESULT DirectRead(uint64_t offset, uint8_t* buffer, size_t count);
  HRESULT DirectWrite(uint64_t offset, const uint8_t* buffer, size_t count);

  std::shared_ptr<TByteStore> fStore;
  uint16_t fShift;
  uint32_t fSectorSize;
  bool fWritable;
  HRESULT fFirstError = S_OK;
  std::array<TBlock, kBlocks> fBlocks;
  uint64_t fClock = 0;
  uint64_t fLastLoaded = TBlock::kNone;  // the start of the block loaded last
};

}  // namespace nv::cfb
