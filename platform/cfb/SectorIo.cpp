#include "platform/cfb/SectorIo.h"

#include <cstring>

namespace nv::cfb {

TSectorIo::TSectorIo(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable)
    : fStore(std::move(store)), fShift(shift), fSectorSize(1u << shift), fWritable(writable) {}

HRESULT TSectorIo::ReadBytes(uint64_t offset, void* buffer, size_t count) {
  size_t got = 0;
  const HRESULT hr = fStore->ReadAt(offset, buffer, count, &got);
  if (Failed(hr)) return hr;
  if (got < count) std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
  return S_OK;
}

HRESULT TSectorIo::WriteBytes(uint64_t offset, const void* buffer, size_t count) {
  if (!fWritable) return STG_E_ACCESSDENIED;
  const HRESULT hr = fStore->WriteAt(offset, buffer, count);
  NoteError(hr);
  return hr;
}

HRESULT TSectorIo::SetSize(uint64_t size) {
  const HRESULT hr = fStore->SetSize(size);
  NoteError(hr);
  return hr;
}

HRESULT TSectorIo::Flush() {
  const HRESULT hr = fStore->Flush();
  NoteError(hr);
  return hr;
}

}  // namespace nv::cfb
