// A chain of sectors seen as a stream of bytes: a byte range of the chain maps to runs of
// consecutive units (sectors, or mini sectors), and each run is read or written with one call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cfb/HResult.h"
#include "platform/cfb/SectorIo.h"

namespace nv::cfb {

// Calls io(offset, done, length) for each run of consecutive units of `chain` that covers
// [pos, pos + count); `offset` is counted in bytes from the start of unit 0, `done` is the
// part of the range already covered. A range beyond the chain gives STG_E_DOCFILECORRUPT.
template <class Io>
HRESULT MapChain(const std::vector<uint32_t>& chain, uint32_t shift, uint64_t pos, size_t count,
                 Io&& io) {
  const uint64_t unit = uint64_t{1} << shift;
  size_t done = 0;
  while (done < count) {
    const uint64_t index = pos >> shift;
    const uint64_t within = pos & (unit - 1);
    if (index >= chain.size()) return STG_E_DOCFILECORRUPT;
    uint64_t run = 1;
    while (index + run < chain.size() && chain[index + run] == chain[index] + run &&
           run * unit - within < count - done) {
      ++run;
    }
    const size_t length =
        static_cast<size_t>(std::min<uint64_t>(run * unit - within, count - done));
    const HRESULT hr = io((uint64_t{chain[index]} << shift) + within, done, length);
    if (Failed(hr)) return hr;
    pos += length;
    done += length;
  }
  return S_OK;
}

// Bytes [pos, pos + count) of a chain of regular sectors.
HRESULT ReadChain(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos, void* buffer,
                  size_t count);
// The same straight from the store, around the cache: for the tables, read once at open.
HRESULT ReadChainDirect(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos,
                        void* buffer, size_t count);
// The bytes of a whole table, left unset until they are read.
struct TTableBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// Reads a whole table (the directory, the mini FAT) at open, around the cache.
HRESULT ReadTable(TSectorIo& io, const std::vector<uint32_t>& chain, TTableBytes& out);
HRESULT WriteChain(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos,
                   const void* buffer, size_t count);

}  // namespace nv::cfb
