/*
 * Collects the pieces of a file that hold a stretch of a stream, then reads them back to back into
 * one buffer. Find empties the list and hands this object to FindFileRuns; Start names the store
 * and Add appends pieces in stream order. Read uses what they left and changes no member.
 */
#include "platform/cfb/FileRuns.h"

#include <cstring>
#include <utility>

#include "platform/cfb/Elements.h"

namespace nv::cfb {

HRESULT TFileRuns::Find(IStream& stream, uint64_t pos, size_t count) {
  fRuns.clear();
  fSize = 0;
  return FindFileRuns(stream, pos, count, *this);
}

HRESULT TFileRuns::Find(IStorage& storage, std::span<const std::u16string> path, uint64_t pos,
                        size_t count) {
  fRuns.clear();
  fSize = 0;
  return FindFileRuns(storage, path, pos, count, *this);
}

void TFileRuns::Start(const std::shared_ptr<TByteStore>& store) {
  if (fStore != store) fStore = store;
}

void TFileRuns::Add(uint64_t offset, size_t length) {
  fSize += length;
  // A piece at 1024 after a run of 512 at 512 makes one run of 1024, read with one call.
  if (!fRuns.empty() && fRuns.back().offset + fRuns.back().length == offset) {
    fRuns.back().length += length;
  } else {
    fRuns.push_back({offset, length});
  }
}

HRESULT TFileRuns::Read(void* buffer, size_t* got) const {
  auto* out = static_cast<uint8_t*>(buffer);
  *got = 0;
  for (const TFileRun& run : fRuns) {
    size_t n = 0;
    const HRESULT hr = fStore->ReadAt(run.offset, out + *got, run.length, &n);
    if (Failed(hr)) return hr;
    // The gap is zeroed because later runs must still land at their own places in the buffer.
    if (n < run.length) std::memset(out + *got + n, 0, run.length - n);
    *got += run.length;
  }
  return S_OK;
}

}  // namespace nv::cfb
