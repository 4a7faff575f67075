/*
 * Keeps small streams in 64-byte units packed into a container chain of ordinary sectors, with a
 * table giving the unit that follows each one. On open, LoadTable reads that table and Attach
 * fixes the unit count, then Walk claims units in an ownership map that Reclaim turns into the
 * free list. Stream data passes through two mappings, from stream to container and from container
 * to file. Before a commit, ReserveTable must size the table's chain, because WriteTable writes
 * just what that chain covers.
 */
#include "platform/cfb/MiniStream.h"

#include <algorithm>

#include "platform/cfb/ChainIo.h"
#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {
uint64_t Units(uint64_t size, uint32_t unit) { return (size + unit - 1) / unit; }
}  // namespace

void TMiniStream::InitNew(TEntry* root) {
  fRoot = root;
  fContainer.clear();
  fTableChain.clear();
  fTable.clear();
  fFree.clear();
  fCount = 0;
}

HRESULT TMiniStream::LoadTable(const uint8_t* header, TOwnedMap& owned) {
  const uint32_t sectors = Get32(header + header::kNumMiniFatSectors);
  HRESULT hr = fFat.Walk(Get32(header + header::kMiniFatStart), sectors, owned, &fTableChain, true);
  if (Failed(hr)) return hr;
  TTableBytes bytes;
  hr = ReadTable(fIo, fTableChain, bytes);
  if (Failed(hr)) return hr;
  fTable.resize(bytes.size / 4);
  for (size_t i = 0; i < fTable.size(); ++i) fTable[i] = Get32(bytes.data.get() + 4 * i);
  return S_OK;
}

void TMiniStream::Attach(TEntry* root, std::vector<uint8_t>& owned) {
  fRoot = root;
  const uint64_t perSector = fIo.SectorSize() / kMiniSectorSize;
  // The smaller of the declared size and what the container holds wins. With 512-byte sectors, a
  // root size of 1000 asks for 16 units, but a one-sector container caps the count at 8.
  fCount = static_cast<uint32_t>(
      std::min<uint64_t>(Units(root->size, kMiniSectorSize), fContainer.size() * perSector));
  owned.assign(fCount, 0);
}

HRESULT TMiniStream::Walk(uint32_t start, uint64_t count, std::vector<uint8_t>& owned) const {
  uint32_t id = start;
  const size_t limit = std::min<size_t>(owned.size(), fTable.size());
  for (uint64_t n = 0; n < count; ++n) {
    // Marking each id also stops loops, since a chain that returns to its own unit finds it owned.
    // Marks made before a failure stay set, and a count of zero succeeds without looking at the
    // start id.
    if (id >= limit || owned[id]) return STG_E_DOCFILECORRUPT;
    owned[id] = 1;
    id = fTable[id];
  }
  return S_OK;
}

std::vector<uint32_t> TMiniStream::ChainOf(uint32_t start, uint64_t count) const {
  std::vector<uint32_t> chain;
  chain.reserve(static_cast<size_t>(count));
  uint32_t id = start;
  for (uint64_t n = 0; n < count && id < fTable.size(); ++n) {
    chain.push_back(id);
    id = fTable[id];
  }
  return chain;
}

void TMiniStream::Reclaim(const std::vector<uint8_t>& owned) {
  fTable.resize(fCount, kFreeSect);
  // Counting down leaves the lowest free id at the back, so Allocate fills the earliest gaps
  // first.
  for (uint32_t m = fCount; m-- > 0;) {
    if (!owned[m]) {
      fTable[m] = kFreeSect;
      fFree.push_back(m);
    }
  }
  fRoot->size = uint64_t{fCount} * kMiniSectorSize;
}

uint32_t TMiniStream::Allocate() {
  if (!fFree.empty()) {
    const uint32_t id = fFree.back();
    fFree.pop_back();
    fTable[id] = kEndOfChain;
    return id;
  }
  // With no free unit, the container grows only when the new one crosses a sector boundary: for id
  // 8 and 512-byte sectors, 576 bytes need 2 sectors. The count changes only after that growth
  // succeeds.
  const uint32_t id = fCount;
  const uint64_t sectorsNeeded = Units((uint64_t{id} + 1) * kMiniSectorSize, fIo.SectorSize());
  if (fContainer.size() < sectorsNeeded && !fFat.ResizeChain(fContainer, sectorsNeeded)) {
    return kFreeSect;
  }
  fRoot->start = fContainer.empty() ? kEndOfChain : fContainer[0];
  ++fCount;
  if (fTable.size() < fCount) fTable.resize(fCount, kFreeSect);
  fRoot->size = uint64_t{fCount} * kMiniSectorSize;
  fTable[id] = kEndOfChain;
  return id;
}

bool TMiniStream::ResizeChain(std::vector<uint32_t>& chain, uint64_t count) {
  while (chain.size() > count) {
    fTable[chain.back()] = kFreeSect;
    fFree.push_back(chain.back());
    chain.pop_back();
  }
  if (!chain.empty()) fTable[chain.back()] = kEndOfChain;
  if (count > chain.capacity()) {  // one step for a stream written whole, doubling otherwise
    chain.reserve(static_cast<size_t>(std::max<uint64_t>(count, 2 * chain.capacity())));
  }
  while (chain.size() < count) {
    const uint32_t id = Allocate();
    if (id == kFreeSect) return false;
    // Linked only once Allocate has succeeded, so after a failure the units gained so far still
    // form a terminated chain.
    if (!chain.empty()) fTable[chain.back()] = id;
    chain.push_back(id);
  }
  return true;
}

HRESULT TMiniStream::Read(const std::vector<uint32_t>& chain, uint64_t pos, void* buffer,
                          size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  // MapChain turns stream positions into container offsets, which ReadChain then resolves through
  // the container's own sectors.
  return MapChain(chain, kMiniSectorShift, pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return ReadChain(fIo, fContainer, offset, out + done, n);
  });
}

HRESULT TMiniStream::Write(const std::vector<uint32_t>& chain, uint64_t pos, const void* buffer,
                           size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MapChain(chain, kMiniSectorShift, pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return WriteChain(fIo, fContainer, offset, in + done, n);
  });
}

bool TMiniStream::ReserveTable() {
  return fFat.ResizeChain(fTableChain, Units(uint64_t{fCount} * 4, fIo.SectorSize()));
}

// A piece at a time, not encoded whole: the mini FAT of a large file is several megabytes.
void TMiniStream::WriteTable(uint8_t* header) {
  const size_t size = fTableChain.size() * size_t{fIo.SectorSize()};
  std::vector<uint8_t> piece(std::min<size_t>(size, TSectorIo::kBlockSize));
  for (size_t at = 0; at < size; at += piece.size()) {
    const size_t n = std::min(piece.size(), size - at);
    for (size_t k = 0; k < n / 4; ++k) {
      const size_t i = at / 4 + k;
      // Entries past the count pad the last sector as free: 200 units in 512-byte sectors fill 2
      // sectors, so slots 200 to 255 are padding.
      Put32(piece.data() + 4 * k, i < fCount ? fTable[i] : kFreeSect);
    }
    WriteChain(fIo, fTableChain, at, piece.data(), n);
  }
  Put32(header + header::kMiniFatStart, fTableChain.empty() ? kEndOfChain : fTableChain[0]);
  Put32(header + header::kNumMiniFatSectors, static_cast<uint32_t>(fTableChain.size()));
}

}  // namespace nv::cfb
