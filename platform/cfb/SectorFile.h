// Sector I/O over a byte store and the FAT/DIFAT allocation of a compound file: loads and checks
// the sector tables at open, walks chains, allocates and frees sectors, and writes the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/HResult.h"

namespace nv::cfb {

class TSectorFile {
 public:
  // REQUIRES: `shift` is 9 or 12.
  TSectorFile(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable);

  uint32_t SectorSize() const { return fSectorSize; }
  uint16_t Shift() const { return fShift; }
  uint32_t NumSectors() const { return fNumSectors; }
  uint64_t SectorOffset(uint32_t id) const { return (uint64_t{id} + 1) << fShift; }
  bool Writable() const { return fWritable; }

  // Byte I/O. Reads beyond the end of the store give zero bytes (a short last sector).
  // A failed write is remembered: FirstError reports it until the file is closed.
  HRESULT ReadBytes(uint64_t offset, void* buffer, size_t count);
  HRESULT WriteBytes(uint64_t offset, const void* buffer, size_t count);
  HRESULT FirstError() const { return fFirstError; }
  void NoteError(HRESULT hr) {
    if (Failed(hr) && Succeeded(fFirstError)) fFirstError = hr;
  }
  TByteStore& Store() { return *fStore; }

  // A new, empty file: no sectors.
  void InitEmpty();
  // Loads the DIFAT and FAT of an existing file from its header. `owned` gets one byte per
  // sector, set for the FAT and DIFAT sectors. Any inconsistency gives STG_E_DOCFILECORRUPT.
  HRESULT Load(const uint8_t* header, uint64_t storeSize, std::vector<uint8_t>& owned);

  // Walks `count` sectors from `start` (with count < 0 or `untilEnd`, stopping at ENDOFCHAIN),
  // marking each in `owned`; fails on an id out of range or already owned.
  HRESULT Walk(uint32_t start, int64_t count, std::vector<uint8_t>& owned,
               std::vector<uint32_t>& chain, bool untilEnd = false) const;
  // Walks `count` sectors of a chain that was checked at open or built since.
  std::vector<uint32_t> ChainOf(uint32_t start, uint64_t count) const;

  // After a checked open for writing: every sector not in `owned` becomes free, and every chain
  // that was walked ends where it was cut.
  void Reclaim(const std::vector<uint8_t>& owned);
  void EndChainAt(uint32_t id) { fFat[id] = kEndOfChainValue; }

  // Grows or shrinks `chain` to `count` sectors, keeping the FAT links. False when the file is
  // full.
  bool ResizeChain(std::vector<uint32_t>& chain, uint64_t count);

  // Writes the FAT and DIFAT sectors and fills the header's FAT fields (`header` holds one sector).
  HRESULT WriteTables(uint8_t* header);

 private:
  static constexpr uint32_t kEndOfChainValue = 0xFFFFFFFE;
  uint32_t Allocate();
  void Free(uint32_t id);
  void Cover();

  std::shared_ptr<TByteStore> fStore;
  uint16_t fShift;
  uint32_t fSectorSize;
  uint32_t fPerSector;  // 32-bit entries per sector
  bool fWritable;
  HRESULT fFirstError = S_OK;
  uint32_t fNumSectors = 0;
  std::vector<uint32_t> fFat;
  std::vector<uint32_t> fFatSectors;
  std::vector<uint32_t> fDifatSectors;
  std::vector<uint32_t> fFree;  // free ids, taken from the back
};

}  // namespace nv::cfb
