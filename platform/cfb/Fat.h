// The FAT and DIFAT of a compound file: loads and checks the sector tables at open, walks chains,
// allocates and frees sectors, and writes the tables back. Table sectors that lie side by side in
// the file are read and written a run at a time, and the sectors that the FAT grows by are placed
// in runs, so that a large file's tables cost a few calls rather than one per sector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/cfb/HResult.h"
#include "platform/cfb/OwnedMap.h"
#include "platform/cfb/SectorIo.h"

namespace nv::cfb {

// Room for TUnsetAllocator, to be freed with std::free; throws std::bad_alloc.
void* AllocateTable(size_t bytes);

// An allocator whose resize() without a value leaves the new elements unset, for a table that is
// filled right after (the FAT of a large file is read into several megabytes at open). Room of
// 2 MiB or more is asked for in huge pages, so that filling it takes a few page faults, not one
// per 4 KiB.
template <class T>
struct TUnsetAllocator {
  using value_type = T;
  TUnsetAllocator() = default;
  template <class U>
  TUnsetAllocator(const TUnsetAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateTable(n * sizeof(T))); }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
  friend bool operator==(const TUnsetAllocator&, const TUnsetAllocator&) { return true; }
};

class TFat {
 public:
  // REQUIRES: `io` outlives this object.
  explicit TFat(TSectorIo& io);

  uint32_t NumSectors() const { return fNumSectors; }

  // A new, empty file: no sectors.
  void InitEmpty();
  // Loads the DIFAT and FAT of an existing file from its header. `owned` gets a bit per
  // sector, set for the FAT and DIFAT sectors. A sector used twice or an id that no FAT could
  // hold gives STG_E_DOCFILECORRUPT; a sector the FAT describes beyond the end of the file gives
  // NV_E_TRUNCATED. With `onDemand` (a file open only for reading) the FAT sectors are checked
  // and marked but not read: each is read when a walk first reaches a sector it describes, so an
  // open costs what it walks, not the size of the file.
  HRESULT Load(const uint8_t* header, uint64_t storeSize, TOwnedMap& owned, bool onDemand = false);

  // Walks `count` sectors from `start` (with count < 0 or `untilEnd`, stopping at ENDOFCHAIN),
  // marking each in `owned` and, unless `chain` is null, listing it there; fails on an id out of
  // range or already owned, as Load does, so a cycle or a sector shared by two chains is found.
  HRESULT Walk(uint32_t start, int64_t count, TOwnedMap& owned, std::vector<uint32_t>* chain,
               bool untilEnd = false);
  // The same for a chain walked in parts: lists `chain`, the sectors from `start` walked so far,
  // on until it holds `count` sectors, checking and marking only the sectors it adds.
  HRESULT WalkOn(uint32_t start, std::vector<uint32_t>& chain, uint64_t count, TOwnedMap& owned);
  // S_OK when the file holds `sectors` sectors; otherwise NV_E_TRUNCATED when its FAT could
  // describe them, as for a chain that runs beyond the file, or STG_E_DOCFILECORRUPT.
  HRESULT CheckRoomFor(uint64_t sectors) const;
  // Lists the chain from `start`, checked at open or built since, on from what `chain` holds
  // until it holds `count` sectors. REQUIRES: the whole FAT was read.
  void ExtendChain(uint32_t start, std::vector<uint32_t>& chain, uint64_t count) const;

  // After a checked open for writing: every sector not in `owned` becomes free.
  void Reclaim(const TOwnedMap& owned);
  // Ends a chain that was walked where it was cut.
  void EndChainAt(uint32_t id);

  // Grows or shrinks `chain` to `count` sectors, keeping the FAT links. False when the file is
  // full.
  bool ResizeChain(std::vector<uint32_t>& chain, uint64_t count);

  // Writes the FAT and DIFAT sectors and fills the header's FAT fields (`header` holds one sector).
  HRESULT WriteTables(uint8_t* header);

 private:
  // S_OK for a sector of the file not yet in `owned`; otherwise why it cannot be used.
  HRESULT CheckUnowned(uint32_t id, const TOwnedMap& owned) const;
  HRESULT TooManyFatSectors(const uint8_t* header, uint32_t numFat) const;
  HRESULT LoadDifat(const uint8_t* header, uint32_t numFat, TOwnedMap& owned);
  // Checks and marks the FAT sectors, and unless `onDemand` reads them.
  HRESULT LoadFatSectors(TOwnedMap& owned, bool onDemand);
  HRESULT ReadFatSectors(size_t first, size_t count);
  // Reads the FAT sectors not read yet that describe sectors [from, to).
  HRESULT ReadFatFor(uint32_t from, uint32_t to);
  // Walks on from `id` as Walk does, `wanted` sectors or with `toEnd` to ENDOFCHAIN.
  HRESULT Follow(uint32_t id, uint64_t wanted, bool toEnd, TOwnedMap& owned,
                 std::vector<uint32_t>* chain);
  // DIFAT sectors that a FAT of `fatSectors` sectors needs beyond the header's entries.
  size_t DifatSectorsFor(size_t fatSectors) const;
  // Table sectors read or written with one call, and the most FAT sectors added at once.
  size_t MaxRun() const;
  uint32_t Allocate();
  void Free(uint32_t id);
  void Cover();
  uint32_t RunEnd(uint32_t id, uint64_t most, const TOwnedMap& owned) const;

  TSectorIo& fIo;
  uint32_t fPerSector;  // 32-bit entries per sector
  uint32_t fNumSectors = 0;
  uint64_t fCapacity = 0;  // sectors that the FAT of the file as loaded can describe
  std::vector<uint32_t, TUnsetAllocator<uint32_t>> fFat;
  std::vector<uint32_t> fFatSectors;
  // With FAT sectors read on demand, which of them were read; empty when all were.
  std::vector<uint8_t> fFatRead;
  std::vector<uint32_t> fDifatSectors;
  std::vector<uint32_t> fFree;  // free ids, taken from the back
};

}  // namespace nv::cfb
