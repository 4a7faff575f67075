// The mini FAT and the mini stream: streams shorter than the cutoff live in 64-byte mini sectors
// inside the root entry's chain of regular sectors, linked by the mini FAT.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cfb/Directory.h"
#include "platform/cfb/Fat.h"
#include "platform/cfb/HResult.h"
#include "platform/cfb/SectorIo.h"

namespace nv::cfb {

class TMiniStream {
 public:
  // REQUIRES: `io` and `fat` outlive this object.
  TMiniStream(TSectorIo& io, TFat& fat) : fIo(io), fFat(fat) {}

  // A new file: no mini sectors, kept in `root`'s chain.
  void InitNew(TEntry* root);
  // The regular sectors that hold the mini stream: the root entry's chain.
  std::vector<uint32_t>& Container() { return fContainer; }
  // Loads the mini FAT that the header names (up to its count of sectors, fewer when its chain
  // ends first), marking its sectors in `owned`.
  HRESULT LoadTable(const uint8_t* header, TOwnedMap& owned);
  // Takes `root`, whose chain was walked into Container(), as the container; `owned` gets one
  // byte per mini sector.
  void Attach(TEntry* root, std::vector<uint8_t>& owned);

  // Walks `count` mini sectors from `start`, marking each in `owned`; fails on an id out of
  // range or already owned.
  HRESULT Walk(uint32_t start, uint64_t count, std::vector<uint8_t>& owned) const;
  // Walks `count` mini sectors of a chain that was checked at open or built since.
  std::vector<uint32_t> ChainOf(uint32_t start, uint64_t count) const;
  // After a checked open for writing: every mini sector not in `owned` becomes free.
  void Reclaim(const std::vector<uint8_t>& owned);
  // The chain through `id` ends there.
  void EndChainAt(uint32_t id) { fTable[id] = kEndOfChain; }

  // Grows or shrinks `chain` to `count` mini sectors. False when the file is full.
  bool ResizeChain(std::vector<uint32_t>& chain, uint64_t count);

  // Bytes [pos, pos + count) of a chain of mini sectors.
  HRESULT Read(const std::vector<uint32_t>& chain, uint64_t pos, void* buffer, size_t count);
  HRESULT Write(const std::vector<uint32_t>& chain, uint64_t pos, const void* buffer, size_t count);

  // Sizes the mini FAT's own chain for a commit. False when the file is full.
  bool ReserveTable();
  // Writes the mini FAT and fills its header fields (`header` holds one sector).
  void WriteTable(uint8_t* header);

 private:
  uint32_t Allocate();

  TSectorIo& fIo;
  TFat& fFat;
  TEntry* fRoot = nullptr;
  std::vector<uint32_t> fContainer;                         // the root's chain
  std::vector<uint32_t> fTableChain;                        // the mini FAT's regular sectors
  std::vector<uint32_t, TUnsetAllocator<uint32_t>> fTable;  // the mini FAT
  std::vector<uint32_t> fFree;  // free mini sector ids, taken from the back
  uint32_t fCount = 0;          // mini sectors in the mini stream
};

}  // namespace nv::cfb
