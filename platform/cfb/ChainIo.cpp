/*
 * Moves byte ranges of a regular sector chain between memory and the store, leaving MapChain to
 * split the range into runs and call a small lambda for each. The lambdas add one sector size to
 * the offset, because the header fills the space before sector 0.
 */
#include "platform/cfb/ChainIo.h"

namespace nv::cfb {

HRESULT ReadChain(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos, void* buffer,
                  size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  return MapChain(chain, io.Shift(), pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return io.ReadBytes(io.SectorSize() + offset, out + done, n);
  });
}

HRESULT ReadChainDirect(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos,
                        void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  return MapChain(chain, io.Shift(), pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return io.ReadDirect(io.SectorSize() + offset, out + done, n);
  });
}

HRESULT ReadTable(TSectorIo& io, const std::vector<uint32_t>& chain, TTableBytes& out) {
  // The size is a whole number of sectors, padding included; an empty chain gives size 0 and S_OK
  // without a read.
  out.size = chain.size() * size_t{io.SectorSize()};
  out.data = std::make_unique_for_overwrite<uint8_t[]>(out.size);
  return ReadChainDirect(io, chain, 0, out.data.get(), out.size);
}

HRESULT WriteChain(TSectorIo& io, const std::vector<uint32_t>& chain, uint64_t pos,
                   const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return MapChain(chain, io.Shift(), pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return io.WriteBytes(io.SectorSize() + offset, in + done, n);
  });
}

}  // namespace nv::cfb
