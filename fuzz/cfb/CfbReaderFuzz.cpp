// Fuzzes the compound-file reader: open the bytes, walk every storage, read every stream. When the
// minor version in the header is odd the file is opened for writing too, changed, committed and
// read again, so the normalisation of what other writers leave is fuzzed as well. A file that
// opens for writing, which checks it whole, must also pass the check of every chain that a
// file open for reading leaves to its reads.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cfb/CompoundFile.h"

namespace {

using namespace nv;

constexpr uint32_t kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr uint32_t kReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

void WalkAll(const StoragePtr& root) {
  std::vector<StoragePtr> pending{root};
  std::vector<uint8_t> buffer(64 * 1024);
  while (!pending.empty()) {
    StoragePtr storage = pending.back();
    pending.pop_back();
    std::vector<STATSTG> children;
    if (Failed(storage->EnumElements(&children))) continue;
    for (const auto& child : children) {
      if (child.type == STGTY_STREAM) {
        StreamPtr stream;
        if (Failed(storage->OpenStream(child.name, kRead, &stream))) continue;
        uint32_t read = 0;
        do {
          if (Failed(stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &read)))
            break;
        } while (read == buffer.size());
      } else {
        StoragePtr sub;
        if (Succeeded(storage->OpenStorage(child.name, kRead, &sub)))
          pending.push_back(std::move(sub));
      }
    }
  }
}

// True when the changes were committed.
bool Modify(const StoragePtr& root) {
  std::vector<STATSTG> children;
  if (Failed(root->EnumElements(&children))) return false;
  static const std::vector<uint8_t> data(5000, 0x5A);
  for (size_t i = 0; i < children.size() && i < 4; ++i) {
    if (children[i].type != STGTY_STREAM) continue;
    StreamPtr s;
    if (Failed(root->OpenStream(children[i].name, kReadWrite, &s))) continue;
    s->SetSize(i % 2 ? 100 : 4500);
    s->Seek(0, STREAM_SEEK_END, nullptr);
    s->Write(data.data(), 300, nullptr);
  }
  if (!children.empty()) root->DestroyElement(children.back().name);
  StreamPtr added;
  if (Succeeded(root->CreateStream(u"FUZZ", STGM_CREATE | kReadWrite, &added))) {
    added->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr);
  }
  added.reset();
  return root->Commit(STGC_DEFAULT) == S_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  bool chainsSound = false;
  {
    StoragePtr root;
    if (Succeeded(StgOpenStorageOnStore(std::make_shared<cfb::TMemoryByteStore>(bytes), STGM_READ,
                                        &root))) {
      chainsSound = CheckEveryChain(*root) == S_OK;
      WalkAll(root);
    }
  }
  if (size > 0x18 && (data[0x18] & 1)) {
    auto store = std::make_shared<cfb::TMemoryByteStore>(bytes);
    StoragePtr root;
    if (Succeeded(StgOpenStorageOnStore(store, kReadWrite, &root))) {
      if (!chainsSound) __builtin_trap();
      const bool committed = Modify(root);
      root.reset();
      StoragePtr again;
      const HRESULT hr = StgOpenStorageOnStore(
          std::make_shared<cfb::TMemoryByteStore>(store->Bytes()), STGM_READ, &again);
      // A file this engine committed must open again.
      if (committed && Failed(hr)) __builtin_trap();
      if (Succeeded(hr)) WalkAll(again);
    }
  }
  return 0;
}
