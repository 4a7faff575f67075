#include "platform/cfb/Fat.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {
// Far below the format's limit, and far above any notes file: 2^26 sectors.
constexpr uint32_t kMaxSectors = 1u << 26;
// The bytes of table sectors read or written in one call, and the most FAT that the file grows
// by at once: 512 KiB of FAT describes 64 MiB of a file of 512-byte sectors.
constexpr size_t kRunBytes = 512 * 1024;
// DIFAT sectors read from the one needed on, in case its chain runs on through them.
constexpr uint32_t kDifatAhead = 16;
// Tables this large are asked for in huge pages.
constexpr size_t kHuge = size_t{2} << 20;
// FAT sectors that a chain of unknown length reads on demand at first; then as many as it took.
constexpr uint32_t kFatAhead = 8;

// How many ids of `ids` from `from` on follow each other by one, at most `limit`.
size_t RunLength(const std::vector<uint32_t>& ids, size_t from, size_t limit) {
  size_t n = 1;
  while (n < limit && from + n < ids.size() && ids[from + n] == ids[from] + n) ++n;
  return n;
}

// Writes the table sectors `ids`, each run of adjacent ones with one call; `fill(i, bytes)` gives
// the contents of the sector `ids[i]`.
template <class Fill>
HRESULT WriteRuns(TSectorIo& io, const std::vector<uint32_t>& ids, size_t maxRun, Fill&& fill) {
  const size_t ss = io.SectorSize();
  std::vector<uint8_t> buffer(std::min(ids.size(), maxRun) * ss);
  for (size_t i = 0; i < ids.size();) {
    const size_t run = RunLength(ids, i, maxRun);
    for (size_t k = 0; k < run; ++k) fill(i + k, buffer.data() + k * ss);
    const HRESULT hr = io.WriteBytes(io.SectorOffset(ids[i]), buffer.data(), run * ss);
    if (Failed(hr)) return hr;
    i += run;
  }
  return S_OK;
}
}  // namespace

void* AllocateTable(size_t bytes) {
  void* p = nullptr;
  if (bytes >= kHuge) {
    p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
    if (p) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: no harm when it is not taken
  } else {
    p = std::malloc(bytes);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

TFat::TFat(TSectorIo& io) : fIo(io), fPerSector(io.SectorSize() / 4) {}

HRESULT TFat::CheckUnowned(uint32_t id, const TOwnedMap& owned) const {
  if (id < fNumSectors) return owned.Test(id) ? STG_E_DOCFILECORRUPT : S_OK;
  // A sector that the FAT can describe but the file does not hold: the file was cut short.
  return id < fCapacity ? NV_E_TRUNCATED : STG_E_DOCFILECORRUPT;
}

HRESULT TFat::CheckRoomFor(uint64_t sectors) const {
  if (sectors <= fNumSectors) return S_OK;
  return sectors <= fCapacity ? NV_E_TRUNCATED : STG_E_DOCFILECORRUPT;
}

// More FAT sectors than the file holds: cut short when the header lists FAT sectors that such a
// FAT can describe, otherwise a damaged count.
HRESULT TFat::TooManyFatSectors(const uint8_t* header, uint32_t numFat) const {
  if (numFat > kMaxSectors / fPerSector) return STG_E_DOCFILECORRUPT;
  for (uint32_t i = 0; i < kHeaderDifatEntries && i < numFat; ++i) {
    if (Get32(header + header::kDifat + 4 * i) >= fCapacity) return STG_E_DOCFILECORRUPT;
  }
  return NV_E_TRUNCATED;
}

void TFat::InitEmpty() {
  fNumSectors = 0;
  fCapacity = 0;
  fFat.clear();
  fFatSectors.clear();
  fFatRead.clear();
  fDifatSectors.clear();
  fFree.clear();
}

size_t TFat::DifatSectorsFor(size_t fatSectors) const {
  if (fatSectors <= kHeaderDifatEntries) return 0;
  return (fatSectors - kHeaderDifatEntries + fPerSector - 2) / (fPerSector - 1);
}

size_t TFat::MaxRun() const { return std::max<size_t>(1, kRunBytes / fIo.SectorSize()); }

HRESULT TFat::Load(const uint8_t* header, uint64_t storeSize, TOwnedMap& owned, bool onDemand) {
  InitEmpty();
  const uint32_t ss = fIo.SectorSize();
  const uint64_t sectors = storeSize <= ss ? 0 : (storeSize - 1) / ss;
  if (sectors > kMaxSectors) return STG_E_DOCFILECORRUPT;
  fNumSectors = static_cast<uint32_t>(sectors);
  owned = TOwnedMap(fNumSectors);

  const uint32_t numFat = Get32(header + header::kNumFatSectors);
  fCapacity = uint64_t{numFat} * fPerSector;
  if (numFat > fNumSectors) return TooManyFatSectors(header, numFat);
  for (uint32_t i = 0; i < kHeaderDifatEntries && fFatSectors.size() < numFat; ++i) {
    fFatSectors.push_back(Get32(header + header::kDifat + 4 * i));
  }
  const HRESULT hr = LoadDifat(header, numFat, owned);
  if (Failed(hr)) return hr;
  return LoadFatSectors(owned, onDemand);
}

// Follows the DIFAT chain until it lists `numFat` FAT sectors. Each read takes the sectors after
// the one needed as well (no more than the chain can still have), so a chain that runs through
// adjacent sectors costs one read per run.
HRESULT TFat::LoadDifat(const uint8_t* header, uint32_t numFat, TOwnedMap& owned) {
  const uint32_t ss = fIo.SectorSize();
  const uint32_t perDifat = fPerSector - 1;
  std::vector<uint8_t> buffer;
  uint32_t first = 0, count = 0;  // the sectors [first, first + count) are in `buffer`
  uint32_t next = Get32(header + header::kDifatStart);
  while (fFatSectors.size() < numFat) {
    if (const HRESULT bad = CheckUnowned(next, owned); Failed(bad)) return bad;
    owned.Set(next);
    fDifatSectors.push_back(next);
    if (next - first >= count) {  // not in the buffer (also when next < first)
      const uint64_t left = DifatSectorsFor(numFat) - (fDifatSectors.size() - 1);
      count = static_cast<uint32_t>(std::min<uint64_t>({left, kDifatAhead, fNumSectors - next}));
      first = next;
      buffer.resize(size_t{count} * ss);
      const HRESULT hr = fIo.ReadDirect(fIo.SectorOffset(first), buffer.data(), buffer.size());
      if (Failed(hr)) return hr;
    }
    const uint8_t* sector = buffer.data() + size_t{next - first} * ss;
    for (uint32_t i = 0; i < perDifat && fFatSectors.size() < numFat; ++i) {
      fFatSectors.push_back(Get32(sector + 4 * i));
    }
    next = Get32(sector + 4 * perDifat);
  }
  return S_OK;
}

// Checks the FAT sectors that the DIFAT lists and, unless `onDemand`, reads them, each run of
// adjacent ones with one read. A run is read up to its first sector that cannot be a FAT sector,
// whose fault is given after that read, as a read of one sector at a time would give it.
HRESULT TFat::LoadFatSectors(TOwnedMap& owned, bool onDemand) {
  const size_t maxRun = MaxRun();
  fFat.resize(fFatSectors.size() * size_t{fPerSector});
  if (onDemand) {
    fFatRead.assign(fFatSectors.size(), 0);
    // Filled a sector at a time: in a huge page the first sector read would clear 2 MiB.
    if (fFat.size() * sizeof(uint32_t) >= kHuge) {
      madvise(fFat.data(), fFat.size() * sizeof(uint32_t), MADV_NOHUGEPAGE);
    }
  }
  for (size_t i = 0; i < fFatSectors.size();) {
    const size_t run = RunLength(fFatSectors, i, maxRun);
    HRESULT bad = S_OK;
    size_t good = 0;
    for (; good < run; ++good) {
      const uint32_t id = fFatSectors[i + good];
      bad = CheckUnowned(id, owned);
      if (Failed(bad)) break;
      owned.Set(id);
    }
    if (good > 0 && !onDemand) {
      const HRESULT hr = ReadFatSectors(i, good);
      if (Failed(hr)) return hr;
    }
    if (Failed(bad)) return bad;
    i += run;
  }
  return S_OK;
}

// Reads the `count` FAT sectors from the `first` one listed, adjacent in the file, straight into
// the FAT, whose entries are the file's little-endian words.
HRESULT TFat::ReadFatSectors(size_t first, size_t count) {
  uint32_t* entries = fFat.data() + first * fPerSector;
  const HRESULT hr =
      fIo.ReadDirect(fIo.SectorOffset(fFatSectors[first]), entries, count * fIo.SectorSize());
  if (Failed(hr)) return hr;
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t k = 0; k < count * fPerSector; ++k)
      entries[k] = Get32(reinterpret_cast<const uint8_t*>(entries + k));
  }
  return S_OK;
}

HRESULT TFat::ReadFatFor(uint32_t from, uint32_t to) {
  if (fFatRead.empty() || from >= to) return S_OK;
  const size_t end = (size_t{to} - 1) / fPerSector + 1;
  for (size_t i = from / fPerSector; i < end;) {
    if (fFatRead[i]) {
      ++i;
      continue;
    }
    size_t run = 1;  // sectors not read yet, adjacent in the file
    while (i + run < end && run < MaxRun() && !fFatRead[i + run] &&
           fFatSectors[i + run] == fFatSectors[i] + run) {
      ++run;
    }
    const HRESULT hr = ReadFatSectors(i, run);
    if (Failed(hr)) return hr;
    std::fill_n(fFatRead.begin() + static_cast<std::ptrdiff_t>(i), run, uint8_t{1});
    i += run;
  }
  return S_OK;
}

// The last sector of the run from `id` in which each sector links to the next and the next is
// not owned yet, the run at most `most` sectors long; only the links of its first `most` - 1
// sectors are read. Blocks of sectors are tested at once: a file we wrote lies in long runs.
uint32_t TFat::RunEnd(uint32_t id, uint64_t most, const TOwnedMap& owned) const {
  using TWords = uint32_t __attribute__((vector_size(16)));
  constexpr uint32_t kBlock = 16;  // four vectors of links
  const uint32_t* fat = fFat.data();
  uint32_t last = id;
  while (uint64_t{last - id} + kBlock < most) {
    // Zero where each link of the block is to the next id.
    TWords next = TWords{1, 2, 3, 4} + last;
    TWords off{};
    for (uint32_t k = 0; k < kBlock; k += 4, next += 4) {
      TWords links;
      std::memcpy(&links, fat + last + k, sizeof links);
      off |= links ^ next;
    }
    if ((off[0] | off[1] | off[2] | off[3]) != 0 || owned.AnyIn(last + 1, last + 1 + kBlock)) break;
    last += kBlock;
  }
  while (uint64_t{last - id} + 1 < most && fat[last] == last + 1 && !owned.Test(last + 1)) ++last;
  return last;
}

HRESULT TFat::Walk(uint32_t start, int64_t count, TOwnedMap& owned, std::vector<uint32_t>* chain,
                   bool untilEnd) {
  if (chain) {
    chain->clear();
    // A chain owns its sectors, so it is no longer than the file.
    if (count > 0) chain->reserve(static_cast<size_t>(std::min<int64_t>(count, fNumSectors)));
  }
  const uint64_t wanted = count < 0 ? UINT64_MAX : static_cast<uint64_t>(count);
  return Follow(start, wanted, count < 0 || untilEnd, owned, chain);
}

HRESULT TFat::WalkOn(uint32_t start, std::vector<uint32_t>& chain, uint64_t count,
                     TOwnedMap& owned) {
  if (chain.size() >= count) return S_OK;
  uint32_t id = start;
  if (!chain.empty()) {
    const uint32_t last = chain.back();
    const bool described = last < std::min<size_t>(fNumSectors, fFat.size());
    if (const HRESULT hr = described ? ReadFatFor(last, last + 1) : S_OK; Failed(hr)) return hr;
    id = described ? fFat[last] : kFreeSect;  // after a sector beyond the FAT the chain ends
  }
  chain.reserve(static_cast<size_t>(std::min<uint64_t>(count, fNumSectors)));
  return Follow(id, count - chain.size(), false, owned, &chain);
}

// Takes sectors a run at a time: where each links to the next id, the scan along the run does not
// wait on the FAT load of the step before (as following one link at a time must), and the run
// is marked and listed in bulk.
HRESULT TFat::Follow(uint32_t id, uint64_t wanted, bool toEnd, TOwnedMap& owned,
                     std::vector<uint32_t>* chain) {
  // Ids below `inFat` are sectors of the file that the FAT describes.
  const uint32_t inFat = static_cast<uint32_t>(std::min<size_t>(fNumSectors, fFat.size()));
  for (uint64_t n = 0; n < wanted;) {
    if (toEnd && id == kEndOfChain) break;
    if (id >= inFat || owned.Test(id)) {
      if (const HRESULT bad = CheckUnowned(id, owned); Failed(bad)) return bad;
      owned.Set(id);  // a sector of the file beyond its FAT: the chain cannot go on
      if (chain) chain->push_back(id);
      id = kFreeSect;
      ++n;
      continue;
    }
    // A chain of unknown length looks ahead as far as it went so far, so that a FAT read on
    // demand is read for the sectors the chain takes, in a few reads.
    const uint64_t ahead =
        toEnd ? std::min(wanted - n, std::max<uint64_t>(n, uint64_t{kFatAhead} * fPerSector))
              : wanted - n;
    const uint32_t span = static_cast<uint32_t>(std::min<uint64_t>(ahead, inFat - id));
    // The run's links but the last, which is read only if the walk goes on.
    if (const HRESULT hr = ReadFatFor(id, id + span - 1); Failed(hr)) return hr;
    const uint32_t last = RunEnd(id, span, owned);
    owned.SetRange(id, size_t{last} + 1);
    if (chain) {
      for (uint32_t k = id; k <= last; ++k) chain->push_back(k);
    }
    n += last - id + 1;
    if (n == wanted) break;
    if (const HRESULT hr = ReadFatFor(last, last + 1); Failed(hr)) return hr;
    id = fFat[last];
  }
  return S_OK;
}

void TFat::ExtendChain(uint32_t start, std::vector<uint32_t>& chain, uint64_t count) const {
  if (chain.size() >= count) return;
  chain.reserve(static_cast<size_t>(count));
  uint32_t id = chain.empty() ? start : fFat[chain.back()];
  while (chain.size() < count && id < fFat.size()) {
    chain.push_back(id);
    id = fFat[id];
  }
}

// Makes the FAT describe every sector of the file. FAT sectors are added at the end of the file in
// runs as long as the FAT so far (from one sector up to MaxRun), each run after the DIFAT sectors
// that list it, so the tables of a file we grow lie in a few runs; the FAT's entries beyond the
// end of the file are free.
void TFat::Cover() {
  const size_t oldFat = fFatSectors.size();
  const size_t oldDifat = fDifatSectors.size();
  while (fFat.size() < fNumSectors) {
    const size_t run = std::clamp<size_t>(fFatSectors.size(), 1, MaxRun());
    const size_t difat = DifatSectorsFor(fFatSectors.size() + run);
    while (fDifatSectors.size() < difat) fDifatSectors.push_back(fNumSectors++);
    for (size_t k = 0; k < run; ++k) fFatSectors.push_back(fNumSectors++);
    fFat.resize(fFatSectors.size() * size_t{fPerSector}, kFreeSect);
  }
  for (size_t i = oldFat; i < fFatSectors.size(); ++i) fFat[fFatSectors[i]] = kFatSect;
  for (size_t j = oldDifat; j < fDifatSectors.size(); ++j) fFat[fDifatSectors[j]] = kDifSect;
}

void TFat::Reclaim(const TOwnedMap& owned) {
  Cover();
  for (uint32_t id = static_cast<uint32_t>(fFat.size()); id-- > 0;) {
    if (id >= owned.size() || !owned.Test(id)) {
      fFat[id] = kFreeSect;
      if (id < fNumSectors) fFree.push_back(id);
    }
  }
  for (uint32_t f : fFatSectors) fFat[f] = kFatSect;
  for (uint32_t d : fDifatSectors) fFat[d] = kDifSect;
  // Table sectors that Cover added were not in `owned`; take them back off the free list.
  fFree.erase(std::remove_if(fFree.begin(), fFree.end(),
                             [this](uint32_t id) { return fFat[id] != kFreeSect; }),
              fFree.end());
}

void TFat::EndChainAt(uint32_t id) { fFat[id] = kEndOfChain; }

uint32_t TFat::Allocate() {
  if (!fFree.empty()) {
    const uint32_t id = fFree.back();
    fFree.pop_back();
    fFat[id] = kEndOfChain;
    return id;
  }
  // Room for this sector and for the run of tables it may need.
  if (fNumSectors + 2 * MaxRun() >= kMaxSectors) return kFreeSect;
  const uint32_t id = fNumSectors++;
  Cover();
  fFat[id] = kEndOfChain;
  return id;
}

void TFat::Free(uint32_t id) {
  fFat[id] = kFreeSect;
  fFree.push_back(id);
}

bool TFat::ResizeChain(std::vector<uint32_t>& chain, uint64_t count) {
  while (chain.size() > count) {
    Free(chain.back());
    chain.pop_back();
  }
  if (!chain.empty()) fFat[chain.back()] = kEndOfChain;
  if (count > chain.capacity()) {  // one step for a stream written whole, doubling otherwise
    chain.reserve(static_cast<size_t>(std::max<uint64_t>(count, 2 * chain.capacity())));
  }
  while (chain.size() < count) {
    const uint32_t id = Allocate();
    if (id == kFreeSect) return false;
    if (!chain.empty()) fFat[chain.back()] = id;
    chain.push_back(id);
  }
  return true;
}

HRESULT TFat::WriteTables(uint8_t* header) {
  HRESULT hr = WriteRuns(fIo, fFatSectors, MaxRun(), [this](size_t i, uint8_t* sector) {
    for (uint32_t k = 0; k < fPerSector; ++k) {
      const size_t index = i * fPerSector + k;
      Put32(sector + 4 * k, index < fFat.size() ? fFat[index] : kFreeSect);
    }
  });
  if (Failed(hr)) return hr;
  hr = WriteRuns(fIo, fDifatSectors, MaxRun(), [this](size_t j, uint8_t* sector) {
    for (uint32_t k = 0; k + 1 < fPerSector; ++k) {
      const size_t index = kHeaderDifatEntries + j * (fPerSector - 1) + k;
      Put32(sector + 4 * k, index < fFatSectors.size() ? fFatSectors[index] : kFreeSect);
    }
    Put32(sector + 4 * (fPerSector - 1),
          j + 1 < fDifatSectors.size() ? fDifatSectors[j + 1] : kEndOfChain);
  });
  if (Failed(hr)) return hr;
  Put32(header + header::kNumFatSectors, static_cast<uint32_t>(fFatSectors.size()));
  Put32(header + header::kDifatStart, fDifatSectors.empty() ? kEndOfChain : fDifatSectors[0]);
  Put32(header + header::kNumDifatSectors, static_cast<uint32_t>(fDifatSectors.size()));
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
    Put32(header + header::kDifat + 4 * i, i < fFatSectors.size() ? fFatSectors[i] : kFreeSect);
  }
  return S_OK;
}

}  // namespace nv::cfb
