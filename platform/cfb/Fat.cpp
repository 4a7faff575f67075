#include "platform/cfb/Fat.h"

#include <algorithm>
#include <cstring>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {
// Far below the format's limit, and far above any notes file: 2^26 sectors.
constexpr uint32_t kMaxSectors = 1u << 26;
}  // namespace

TFat::TFat(TSectorIo& io) : fIo(io), fPerSector(io.SectorSize() / 4) {}

HRESULT TFat::CheckUnowned(uint32_t id, const std::vector<uint8_t>& owned) const {
  if (id < fNumSectors) return owned[id] ? STG_E_DOCFILECORRUPT : S_OK;
  // A sector that the FAT can describe but the file does not hold: the file was cut short.
  return id < fCapacity ? NV_E_TRUNCATED : STG_E_DOCFILECORRUPT;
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
  fDifatSectors.clear();
  fFree.clear();
}

HRESULT TFat::Load(const uint8_t* header, uint64_t storeSize, std::vector<uint8_t>& owned) {
  InitEmpty();
  const uint32_t ss = fIo.SectorSize();
  const uint64_t sectors = storeSize <= ss ? 0 : (storeSize - 1) / ss;
  if (sectors > kMaxSectors) return STG_E_DOCFILECORRUPT;
  fNumSectors = static_cast<uint32_t>(sectors);
  owned.assign(fNumSectors, 0);

  const uint32_t numFat = Get32(header + header::kNumFatSectors);
  fCapacity = uint64_t{numFat} * fPerSector;
  if (numFat > fNumSectors) return TooManyFatSectors(header, numFat);
  for (uint32_t i = 0; i < kHeaderDifatEntries && fFatSectors.size() < numFat; ++i) {
    fFatSectors.push_back(Get32(header + header::kDifat + 4 * i));
  }
  std::vector<uint8_t> sector(fIo.SectorSize());
  uint32_t next = Get32(header + header::kDifatStart);
  while (fFatSectors.size() < numFat) {
    if (const HRESULT bad = CheckUnowned(next, owned); Failed(bad)) return bad;
    owned[next] = 1;
    fDifatSectors.push_back(next);
    HRESULT hr = fIo.ReadDirect(fIo.SectorOffset(next), sector.data(), sector.size());
    if (Failed(hr)) return hr;
    for (uint32_t i = 0; i + 1 < fPerSector && fFatSectors.size() < numFat; ++i) {
      fFatSectors.push_back(Get32(sector.data() + 4 * i));
    }
    next = Get32(sector.data() + 4 * (fPerSector - 1));
  }
  fFat.resize(static_cast<size_t>(numFat) * fPerSector);
  for (size_t i = 0; i < fFatSectors.size(); ++i) {
    const uint32_t id = fFatSectors[i];
    if (const HRESULT bad = CheckUnowned(id, owned); Failed(bad)) return bad;
    owned[id] = 1;
    HRESULT hr = fIo.ReadDirect(fIo.SectorOffset(id), sector.data(), sector.size());
    if (Failed(hr)) return hr;
    for (uint32_t k = 0; k < fPerSector; ++k)
      fFat[i * fPerSector + k] = Get32(sector.data() + 4 * k);
  }
  return S_OK;
}

HRESULT TFat::Walk(uint32_t start, int64_t count, std::vector<uint8_t>& owned,
                   std::vector<uint32_t>& chain, bool untilEnd) const {
  chain.clear();
  uint32_t id = start;
  for (int64_t n = 0; count < 0 || n < count; ++n) {
    if ((count < 0 || untilEnd) && id == kEndOfChain) break;
    if (const HRESULT bad = CheckUnowned(id, owned); Failed(bad)) return bad;
    owned[id] = 1;
    chain.push_back(id);
    id = id < fFat.size() ? fFat[id] : kFreeSect;
  }
  return S_OK;
}

std::vector<uint32_t> TFat::ChainOf(uint32_t start, uint64_t count) const {
  std::vector<uint32_t> chain;
  chain.reserve(static_cast<size_t>(count));
  uint32_t id = start;
  for (uint64_t n = 0; n < count && id < fFat.size(); ++n) {
    chain.push_back(id);
    id = fFat[id];
  }
  return chain;
}

void TFat::Cover() {
  std::vector<std::pair<uint32_t, uint32_t>> marks;
  for (;;) {
    const size_t difatCapacity = kHeaderDifatEntries + fDifatSectors.size() * (fPerSector - 1);
    if (fFatSectors.size() > difatCapacity) {
      const uint32_t d = fNumSectors++;
      fDifatSectors.push_back(d);
      marks.emplace_back(d, kDifSect);
      continue;
    }
    if (fFat.size() < fNumSectors) {
      const uint32_t f = fNumSectors++;
      fFatSectors.push_back(f);
      fFat.resize(fFatSectors.size() * fPerSector, kFreeSect);
      marks.emplace_back(f, kFatSect);
      continue;
    }
    break;
  }
  for (auto [id, mark] : marks) fFat[id] = mark;
}

void TFat::Reclaim(const std::vector<uint8_t>& owned) {
  Cover();
  for (uint32_t id = static_cast<uint32_t>(fFat.size()); id-- > 0;) {
    if (id >= owned.size() || !owned[id]) {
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
  if (fNumSectors >= kMaxSectors) return kFreeSect;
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
  while (chain.size() < count) {
    const uint32_t id = Allocate();
    if (id == kFreeSect) return false;
    if (!chain.empty()) fFat[chain.back()] = id;
    chain.push_back(id);
  }
  return true;
}

HRESULT TFat::WriteTables(uint8_t* header) {
  std::vector<uint8_t> sector(fIo.SectorSize());
  for (size_t i = 0; i < fFatSectors.size(); ++i) {
    for (uint32_t k = 0; k < fPerSector; ++k) {
      const size_t index = i * fPerSector + k;
      Put32(sector.data() + 4 * k, index < fFat.size() ? fFat[index] : kFreeSect);
    }
    const HRESULT hr =
        fIo.WriteBytes(fIo.SectorOffset(fFatSectors[i]), sector.data(), sector.size());
    if (Failed(hr)) return hr;
  }
  for (size_t j = 0; j < fDifatSectors.size(); ++j) {
    for (uint32_t k = 0; k + 1 < fPerSector; ++k) {
      const size_t index = kHeaderDifatEntries + j * (fPerSector - 1) + k;
      Put32(sector.data() + 4 * k, index < fFatSectors.size() ? fFatSectors[index] : kFreeSect);
    }
    Put32(sector.data() + 4 * (fPerSector - 1),
          j + 1 < fDifatSectors.size() ? fDifatSectors[j + 1] : kEndOfChain);
    const HRESULT hr =
        fIo.WriteBytes(fIo.SectorOffset(fDifatSectors[j]), sector.data(), sector.size());
    if (Failed(hr)) return hr;
  }
  Put32(header + header::kNumFatSectors, static_cast<uint32_t>(fFatSectors.size()));
  Put32(header + header::kDifatStart, fDifatSectors.empty() ? kEndOfChain : fDifatSectors[0]);
  Put32(header + header::kNumDifatSectors, static_cast<uint32_t>(fDifatSectors.size()));
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
    Put32(header + header::kDifat + 4 * i, i < fFatSectors.size() ? fFatSectors[i] : kFreeSect);
  }
  return S_OK;
}

}  // namespace nv::cfb
