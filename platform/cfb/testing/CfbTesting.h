// Helpers for tests of the compound-file engine: files in memory and raw field access, so that a
// test can build a damaged file by patching one that the engine wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/Endian.h"
#include "platform/cfb/NameOrder.h"

namespace nv::cfb::testing {

// Modes the tests use: create replacing, open for reading and writing, open for reading.
constexpr uint32_t kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kOpenRW = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kOpenR = STGM_SHARE_EXCLUSIVE | STGM_READ;

inline std::shared_ptr<TMemoryByteStore> NewStore() { return std::make_shared<TMemoryByteStore>(); }

// Repeatable pseudo-random bytes: the same seed gives the same sequence, and a shorter request is
// a prefix of a longer one. Each byte comes from the top of the state, because the low bits of
// such a generator repeat after short periods.
inline std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = 0x9E3779B9u ^ seed;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

// Writes everything in one call and turns a short write into E_FAIL, so S_OK means that all of
// `data` was accepted.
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

// The result is cut to the bytes actually read. A stream that fails to open and an empty one both
// give an empty vector; only `result` tells them apart.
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

inline StoragePtr CreateRoot(const std::shared_ptr<TMemoryByteStore>& store) {
  StoragePtr root;
  EXPECT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
  return root;
}

// Takes the bytes by value, so the caller's copy is not touched by what the engine writes. It
// expects no particular outcome, since tests open damaged files too and check `hr` themselves.
inline StoragePtr OpenRoot(std::vector<uint8_t> bytes, uint32_t mode, HRESULT* hr = nullptr) {
  StoragePtr root;
  const HRESULT r =
      StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(std::move(bytes)), mode, &root);
  if (hr) *hr = r;
  return root;
}

inline std::vector<std::u16string> Names(const StoragePtr& storage) {
  std::vector<STATSTG> stats;
  EXPECT_EQ(storage->EnumElements(&stats), S_OK);
  std::vector<std::u16string> out;
  for (auto& s : stats) out.push_back(s.name);
  return out;
}

// Appends without operator+, which trips a false -Wrestrict in GCC 12.
inline std::u16string Cat(std::u16string a, const std::u16string& b, const std::u16string& c = {}) {
  a.append(b);
  a.append(c);
  return a;
}

inline std::u16string Numbered(const char* prefix, size_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return Utf8ToUtf16(s);
}

// A store in memory that counts the calls and bytes that reach it.
class TCountingStore final : public TByteStore {
 public:
  explicit TCountingStore(std::vector<uint8_t> bytes = {}) : fInner(std::move(bytes)) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
    ++reads;
    const HRESULT hr = fInner.ReadAt(offset, buffer, count, got);
    // Adds what the store delivered, not what was asked for, so a read past the end counts only
    // its real bytes.
    bytesRead += *got;
    return hr;
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    ++writes;
    return fInner.WriteAt(offset, buffer, count);
  }
  HRESULT GetSize(uint64_t* size) override { return fInner.GetSize(size); }
  HRESULT SetSize(uint64_t size) override { return fInner.SetSize(size); }
  // Neither counted nor passed on, so `writes` reflects WriteAt calls alone.
  HRESULT Flush() override { return S_OK; }
  const std::vector<uint8_t>& Bytes() const { return fInner.Bytes(); }
  int64_t reads = 0, writes = 0;
  uint64_t bytesRead = 0;

 private:
  TMemoryByteStore fInner;
};

// Raw view of a version 3 file: sector offsets and directory entries by index.
struct TRawFile {
  // A reference, so patches land in the test's own bytes, which must outlive this view.
  std::vector<uint8_t>& b;
  uint64_t Sector(uint32_t id) const { return (uint64_t{id} + 1) * 512; }
  // A 512-byte sector holds 128 entries. Id 300 uses the header's FAT slot 2 and entry 44 of that
  // sector. Only the header's 109 slots are consulted, so ids must be below 13952.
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
    // Four 128-byte entries fit in a sector: index 6 follows one link, then adds 256.
    uint32_t s = Get32(b.data() + 0x30);
    for (uint32_t i = 0; i < index / 4; ++i) s = Fat(s);
    return Sector(s) + 128 * (index % 4);
  }
  // Counts slots, unused ones included, in steps of four. The directory chain has to end in a
  // special value, as a loop in it would never finish.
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
  // Skips slots whose type byte is 0 (unused) and compares names exactly, case included. Returns
  // the first match, or -1.
  int Find(const std::u16string& name) const {
    for (uint32_t i = 0; i < EntryCount(); ++i) {
      if (b[Entry(i) + 0x42] != 0 && Name(i) == name) return static_cast<int>(i);
    }
    return -1;
  }
  // The pointer is good only until the vector is resized.
  uint8_t* At(uint32_t index, uint32_t field) { return b.data() + Entry(index) + field; }
};

// Checks one storage's tree in the raw directory: in order, red-black, and balanced.
inline void CheckTree(TRawFile& raw, uint32_t top, size_t expectedCount) {
  std::vector<std::u16string> inOrder;
  int blackHeight = -1;
  size_t maxDepth = 0;
  // Carries the count of black nodes down each path. The first empty link reached sets the black
  // height that the others must match, and names are collected between the two subtrees, hence in
  // sorted order if the tree is right.
  std::function<void(uint32_t, int, size_t, bool)> visit = [&](uint32_t id, int blacks,
                                                               size_t depth, bool parentRed) {
    if (id == kNoStream) {
      if (blackHeight < 0) blackHeight = blacks;
      EXPECT_EQ(blacks, blackHeight) << "unequal black height";
      maxDepth = std::max(maxDepth, depth);
      return;
    }
    const bool red = *raw.At(id, dirent::kColor) == kRed;
    EXPECT_FALSE(red && parentRed) << "red node with red parent";
    visit(Get32(raw.At(id, dirent::kLeft)), blacks + (red ? 0 : 1), depth + 1, red);
    inOrder.push_back(raw.Name(id));
    visit(Get32(raw.At(id, dirent::kRight)), blacks + (red ? 0 : 1), depth + 1, red);
  };
  visit(top, 0, 0, false);
  ASSERT_EQ(inOrder.size(), expectedCount);
  for (size_t i = 1; i < inOrder.size(); ++i)
    EXPECT_LT(CompareNames(inOrder[i - 1], inOrder[i]), 0);
  // Stricter than the red-black rules alone, which allow about twice the logarithm. Seven entries
  // may be at most 4 deep.
  EXPECT_LE(maxDepth, static_cast<size_t>(std::ceil(std::log2(expectedCount + 1))) + 1);
}

// A version 4 file (4096-byte sectors) built by hand: stream SMALL (100 bytes in the mini stream)
// and stream BIGGER (5000 bytes in two sectors), with the bytes of Bytes(100, 1) and Bytes(5000,
// 2).
inline std::vector<uint8_t> Version4File() {
  constexpr uint32_t ss = 4096, eoc = 0xFFFFFFFE, fr = 0xFFFFFFFF;
  // The header and sectors 0 to 5: FAT, directory, mini FAT, mini stream, then two for BIGGER.
  std::vector<uint8_t> b(ss * 7, 0);
  uint8_t* h = b.data();
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(h, sig, 8);
  Put16(h + 0x18, 0x3E);
  Put16(h + 0x1A, 4);
  Put16(h + 0x1C, 0xFFFE);
  Put16(h + 0x1E, 12);
  Put16(h + 0x20, 6);
  Put32(h + 0x28, 1);  // directory sectors
  Put32(h + 0x2C, 1);  // FAT sectors
  Put32(h + 0x30, 1);  // directory start
  // Streams shorter than this live in the mini stream, which is why 100 bytes go there and 5000
  // get sectors of their own.
  Put32(h + 0x38, 4096);
  Put32(h + 0x3C, 2);  // mini FAT start
  Put32(h + 0x40, 1);
  Put32(h + 0x44, eoc);  // no DIFAT sectors
  Put32(h + 0x4C, 0);
  for (int i = 1; i < 109; ++i) Put32(h + 0x4C + 4 * i, fr);
  auto sector = [&](uint32_t id) { return b.data() + (id + 1) * ss; };
  // Sector 0 is marked as a FAT sector, 1 to 3 are chains of one, and 4 leads to 5, where BIGGER
  // ends.
  const uint32_t fat[] = {0xFFFFFFFD, eoc, eoc, eoc, 5, eoc};
  for (uint32_t i = 0; i < 1024; ++i) Put32(sector(0) + 4 * i, i < 6 ? fat[i] : fr);
  // SMALL's 100 bytes need two 64-byte mini sectors, 0 and then 1, so the root entry below gives
  // the mini stream a size of 128.
  for (uint32_t i = 0; i < 1024; ++i) Put32(sector(2) + 4 * i, i == 0 ? 1 : i == 1 ? eoc : fr);
  auto entry = [&](uint32_t index, const std::u16string& name, uint8_t type, uint32_t left,
                   uint32_t right, uint32_t child, uint32_t start, uint64_t size) {
    uint8_t* e = sector(1) + 128 * index;
    for (size_t c = 0; c < name.size(); ++c) Put16(e + 2 * c, name[c]);
    // The length is in bytes and includes the closing zero: SMALL gives 12.
    Put16(e + 0x40, static_cast<uint16_t>(2 * (name.size() + 1)));
    e[0x42] = type;
    e[0x43] = 1;
    Put32(e + 0x44, left);
    Put32(e + 0x48, right);
    Put32(e + 0x4C, child);
    Put32(e + 0x74, start);
    Put64(e + 0x78, size);
  };
  // Every slot, used or not, starts with no links. This has to run before the entry calls, whose
  // links it would otherwise wipe out.
  for (uint32_t i = 0; i < 32; ++i) {
    uint8_t* e = sector(1) + 128 * i;
    Put32(e + 0x44, fr);
    Put32(e + 0x48, fr);
    Put32(e + 0x4C, fr);
  }
  entry(0, u"Root Entry", 5, fr, fr, 1, 3, 128);
  // BIGGER hangs to the right of SMALL because compound files order names by length before
  // comparing letters.
  entry(1, u"SMALL", 2, fr, 2, fr, 0, 100);
  entry(2, u"BIGGER", 2, fr, fr, fr, 4, 5000);
  const auto small = Bytes(100, 1);
  std::memcpy(sector(3), small.data(), small.size());
  const auto bigger = Bytes(5000, 2);
  // One copy fills both sectors, since 4 and 5 are adjacent: 4096 bytes and then 904.
  std::memcpy(sector(4), bigger.data(), bigger.size());
  // Five full sectors (the header and 0 to 3) plus 5000 bytes make 25480, so sector 5 keeps only
  // its 904 used bytes.
  b.resize(5 * ss + 5000);  // the last sector cut short after the stream's end
  return b;
}

}  // namespace nv::cfb::testing
