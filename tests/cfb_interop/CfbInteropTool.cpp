// Writes, modifies and lists compound files with our engine, for the interop checks that compare
// its view of a file with what independent readers and writers see.
//
//   CfbInteropTool write FILE    the fixture: nested storages, empty streams, streams around the
//                                mini-stream cutoff, one stream over 8 MB, 300 elements in one
//                                storage
//   CfbInteropTool modify FILE   in place: streams replaced, added, resized, removed
//   CfbInteropTool dump FILE     one line per element: path, size, FNV-1a 64 of the bytes
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/testing/CfbWalk.h"

namespace {

using namespace nv;

// The create flag makes an element replace one that already has its name. Modify depends on this
// when it puts S4096 and S4095 again.
constexpr uint32_t kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kOpenRW = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

// Fills n bytes from a 32-bit xorshift, so a given size and seed yield the same bytes in every
// run. Xorshift never leaves a zero state; the + 1 keeps seed 0 away from it. Seed 0 starts at x =
// 1, which becomes 0x42021 after the three shifts, so the first byte is 0x21.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

// True only if the stream was created and the whole of `data` was taken: a short write counts as
// failure even when the call succeeds. Empty data leaves a stream of size 0. The stream is let go
// on return, before the caller's commit.
bool Put(const StoragePtr& parent, const std::string& name, const std::vector<uint8_t>& data) {
  StreamPtr s;
  if (Failed(parent->CreateStream(Utf8ToUtf16(name), kCreate, &s))) return false;
  uint32_t written = 0;
  return Succeeded(s->Write(data.data(), static_cast<uint32_t>(data.size()), &written)) &&
         written == data.size();
}

// The result code is dropped and `s` starts out null, so callers must test the returned pointer
// before using it.
StoragePtr Sub(const StoragePtr& parent, const std::string& name, uint32_t mode) {
  StoragePtr s;
  if (mode & STGM_CREATE) {
    parent->CreateStorage(Utf8ToUtf16(name), mode, &s);
  } else {
    parent->OpenStorage(Utf8ToUtf16(name), mode, &s);
  }
  return s;
}

int Write(const std::string& path) {
  StoragePtr root;
  if (Failed(StgCreateDocfile(path, kCreate, &root))) return 2;
  // Streams under 4096 bytes live in the mini stream, so of these three sizes only 4095 goes
  // there. HUGE is 8388608 + 12345 = 8400953 bytes. The accented name is split into two literals
  // because the hex escape \x9F would otherwise take the following "e" as a further digit.
  bool ok = Put(root, "EMPTY", {}) && Put(root, "S4095", Pattern(4095, 1)) &&
            Put(root, "S4096", Pattern(4096, 2)) && Put(root, "S4097", Pattern(4097, 3)) &&
            Put(root, "HUGE", Pattern(8 * 1024 * 1024 + 12345, 4)) &&
            Put(root,
                "Stra\xC3\x9F"
                "e \xC3\x89t\xC3\xA9",
                Pattern(77, 5));
  // Each level is created only if its parent exists, so a non-null `c` proves that `a` and `b` are
  // there too.
  StoragePtr a = Sub(root, "LEVEL1", kCreate);
  StoragePtr b = a ? Sub(a, "LEVEL2", kCreate) : nullptr;
  StoragePtr c = b ? Sub(b, "LEVEL3", kCreate) : nullptr;
  ok = ok && c && Put(a, "DATA", Pattern(100, 6)) && Put(b, "EMPTY", {}) &&
       Put(c, "DATA", Pattern(5000, 7));
  StoragePtr many = Sub(root, "MANY", kCreate);
  ok = ok && many;
  // Even numbers become streams and odd ones storages; multiples of 3 are spelled "Node", the rest
  // "NODE". So 0 is the empty stream Node0, 1 the storage NODE1 and 6 the stream Node6 of 78
  // bytes. The largest, 298, has 3874 bytes, which keeps all these streams under the cutoff.
  for (int i = 0; ok && i < 300; ++i) {
    const std::string name = (i % 3 == 0 ? "Node" : "NODE") + std::to_string(i);
    if (i % 2 == 0) {
      ok = Put(many, name, Pattern(static_cast<size_t>(i * 13), 100 + i));
    } else {
      ok = static_cast<bool>(Sub(many, name, kCreate));
    }
  }
  if (!ok) return 3;
  many.reset();
  a.reset();
  b.reset();
  c.reset();
  // Only S_OK counts here, so another success code also ends in 4.
  return root->Commit(STGC_DEFAULT) == S_OK ? 0 : 4;
}

int Modify(const std::string& path) {
  StoragePtr root;
  if (Failed(StgOpenStorage(path, kOpenRW, &root))) return 2;
  // Expects a file made by Write. Only the root's EMPTY goes; the one in LEVEL2 stays.
  bool ok = Put(root, "S4096", Pattern(10, 20)) &&    // regular -> mini
            Put(root, "S4095", Pattern(9000, 21)) &&  // mini -> regular
            Put(root, "ADDED", Pattern(3000, 22)) && Succeeded(root->DestroyElement(u"EMPTY"));
  StreamPtr huge;
  // Cuts the stream from 8400953 to 1000000 bytes, still far above the cutoff. The seek is needed
  // because a newly opened stream stands at its start, where the tail would overwrite data; with
  // it the stream ends at 1000700 bytes.
  ok = ok && Succeeded(root->OpenStream(u"HUGE", kOpenRW, &huge)) &&
       Succeeded(huge->SetSize(1000000));
  const auto tail = Pattern(700, 23);
  ok = ok && Succeeded(huge->Seek(0, STREAM_SEEK_END, nullptr)) &&
       Succeeded(huge->Write(tail.data(), 700, nullptr));
  huge.reset();
  StoragePtr many = Sub(root, "MANY", kOpenRW);
  ok = ok && many;
  // Removes 0, 7, 14 up to 294: 43 of the 300 elements, streams and storages alike. The name must
  // be built by the same rule as in Write, or the element is not found.
  for (int i = 0; ok && i < 300; i += 7) {
    const std::string name = (i % 3 == 0 ? "Node" : "NODE") + std::to_string(i);
    ok = Succeeded(many->DestroyElement(Utf8ToUtf16(name)));
  }
  ok = ok && Put(many, "LATE", Pattern(4500, 24));
  many.reset();
  if (!ok) return 3;
  return root->Commit(STGC_DEFAULT) == S_OK ? 0 : 4;
}

// FNV-1a takes the xor before the multiplication. Empty input returns the starting value, so every
// empty stream is listed with cbf29ce484222325.
uint64_t Fnv(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

// A null `bytes` marks a storage, printed as D without size or hash. For a stream the size comes
// from its element record and the hash from the bytes handed over.
bool Dump(const StoragePtr& root) {
  return cfb::testing::WalkElements(
      root, [](const std::string& path, const STATSTG& element, const std::vector<uint8_t>* bytes) {
        if (bytes) {
          std::printf("F %s %llu %016llx\n", path.c_str(),
                      static_cast<unsigned long long>(element.size),
                      static_cast<unsigned long long>(Fnv(*bytes)));
        } else {
          std::printf("D %s\n", path.c_str());
        }
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s write|modify|dump FILE\n", argv[0]);
    return 1;
  }
  const std::string command = argv[1];
  const std::string path = argv[2];
  if (command == "write") return Write(path);
  if (command == "modify") return Modify(path);
  if (command == "dump") {
    StoragePtr root;
    const HRESULT hr = StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root);
    if (Failed(hr)) {
      std::fprintf(stderr, "open failed: 0x%08X\n", static_cast<unsigned>(hr));
      return 2;
    }
    // Lines are printed during the walk, so a run that ends in 3 may already have listed some
    // elements.
    return Dump(root) ? 0 : 3;
  }
  return 1;
}
