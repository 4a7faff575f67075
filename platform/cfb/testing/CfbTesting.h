// Helpers for tests of the compound-file engine: files in memory and raw field access, so that a
// test can build a damaged file by patching one that the engine wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/Endian.h"

namespace nv::cfb::testing {

inline std::shared_ptr<TMemoryByteStore> NewStore() { return std::make_shared<TMemoryByteStore>(); }

inline std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = 0x9E3779B9u ^ seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

inline HRESULT WriteStream(const StoragePtr& parent, const std::u16string& name,
                           const std::vector<uint8_t>& data) {
  StreamPtr s;
  HRESULT hr = parent->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &s);
  if (Failed(hr)) return hr;
  uint32_t written = 0;
  hr = s->Write(data.data(), static_cast<uint32_t>(data.size()), &written);
  if (Failed(hr)) return hr;
  return written == data.size() ? S_OK : E_FAIL;
}

inline std::vector<uint8_t> ReadAll(const StoragePtr& parent, const std::u16string& name,
                                    HRESULT* result = nullptr) {
  StreamPtr s;
  HRESULT hr = parent->OpenStream(name, STGM_SHARE_EXCLUSIVE | STGM_READ, &s);
  std::vector<uint8_t> out;
  if (Succeeded(hr)) {
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    out.resize(static_cast<size_t>(st.size));
    uint32_t read = 0;
    hr = s->Read(out.data(), static_cast<uint32_t>(out.size()), &read);
    out.resize(read);
  }
  if (result) *result = hr;
  return out;
}

// Raw view of a version 3 file: sector offsets and directory entries by index.
struct TRawFile {
  std::vector<uint8_t>& b;
  uint64_t Sector(uint32_t id) const { return (uint64_t{id} + 1) * 512; }
  uint32_t Fat(uint32_t id) const {
    const uint32_t fatSector = Get32(b.data() + 0x4C + 4 * (id / 128));
    return Get32(b.data() + Sector(fatSector) + 4 * (id % 128));
  }
  void SetFat(uint32_t id, uint32_t value) {
    const uint32_t fatSector = Get32(b.data() + 0x4C + 4 * (id / 128));
    Put32(b.data() + Sector(fatSector) + 4 * (id % 128), value);
  }
  // Offset of directory entry `index`, following the directory chain.
  uint64_t Entry(uint32_t index) const {
    uint32_t s = Get32(b.data() + 0x30);
    for (uint32_t i = 0; i < index / 4; ++i) s = Fat(s);
    return Sector(s) + 128 * (index % 4);
  }
  uint32_t EntryCount() const {
    uint32_t n = 0;
    for (uint32_t s = Get32(b.data() + 0x30); s < 0xFFFFFFFA; s = Fat(s)) n += 4;
    return n;
  }
  std::u16string Name(uint32_t index) const {
    const uint8_t* p = b.data() + Entry(index);
    std::u16string name;
    for (int i = 0; i < 32 && Get16(p + 2 * i); ++i) name.push_back(Get16(p + 2 * i));
    return name;
  }
  int Find(const std::u16string& name) const {
    for (uint32_t i = 0; i < EntryCount(); ++i) {
      if (b[Entry(i) + 0x42] != 0 && Name(i) == name) return static_cast<int>(i);
    }
    return -1;
  }
  uint8_t* At(uint32_t index, uint32_t field) { return b.data() + Entry(index) + field; }
};

}  // namespace nv::cfb::testing
