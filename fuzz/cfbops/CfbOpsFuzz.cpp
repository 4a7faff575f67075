// Fuzzes the engine's write path: the input is a program of stream operations (writes of every
// size, resizes across the mini-stream cutoff, seeks, reads, removals, commits and reopens) run
// against a model of the streams' bytes. Any difference between what the engine reads back and
// the model, or a committed file that does not reopen, stops the run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"

namespace {

using namespace nv;

constexpr uint32_t kRW = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kCreate = STGM_CREATE | kRW;

// Reads the program's bytes; past the end every read gives zero.
class TProgram {
 public:
  TProgram(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  bool More() const { return fPos < fSize; }
  uint32_t Byte() { return fPos < fSize ? fData[fPos++] : 0; }
  uint32_t Word() { return Byte() | Byte() << 8; }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::u16string NameOf(uint32_t n) {
  return std::u16string(u"S") + static_cast<char16_t>(u'0' + n % 6);
}

// Sizes that matter: small values, around the mini-stream cutoff, whole sectors, whole blocks.
uint32_t SizeOf(TProgram& p) {
  switch (p.Byte() % 5) {
    case 0:
      return 1 + p.Byte() % 8;
    case 1:
      return 4000 + p.Byte();
    case 2:
      return 512 * (1 + p.Byte() % 8);
    case 3:
      return 60000 + p.Word();
    default:
      return p.Word() % 3000;
  }
}

struct TFuzzFile {
  std::shared_ptr<cfb::TMemoryByteStore> store = std::make_shared<cfb::TMemoryByteStore>();
  StoragePtr root;
  std::map<std::u16string, std::vector<uint8_t>> model;

  StreamPtr Open(const std::u16string& name) {
    StreamPtr s;
    if (model.count(name)) {
      Check(root->OpenStream(name, kRW, &s) == S_OK);
    } else {
      Check(root->CreateStream(name, kCreate, &s) == S_OK);
      model[name];
    }
    return s;
  }

  void Write(TProgram& p) {
    const std::u16string name = NameOf(p.Byte());
    StreamPtr s = Open(name);
    auto& bytes = model[name];
    const uint64_t at = p.Byte() % 2 ? bytes.size() : p.Word() % (bytes.size() + 700);
    std::vector<uint8_t> data(SizeOf(p));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(p.Byte() + i * 7);
    Check(s->Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr) == S_OK);
    uint32_t written = 0;
    Check(s->Write(data.data(), static_cast<uint32_t>(data.size()), &written) == S_OK);
    if (data.empty()) return;  // writes nothing, and grows nothing
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), 0);
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
  }

  void Resize(TProgram& p) {
    const std::u16string name = NameOf(p.Byte());
    StreamPtr s = Open(name);
    const uint32_t size = SizeOf(p);
    Check(s->SetSize(size) == S_OK);
    model[name].resize(size, 0);
  }

  void Read(TProgram& p) {
    const std::u16string name = NameOf(p.Byte());
    if (!model.count(name)) return;
    StreamPtr s = Open(name);
    const auto& bytes = model[name];
    const uint64_t at = p.Word() % (bytes.size() + 1);
    std::vector<uint8_t> got(SizeOf(p));
    uint32_t read = 0;
    Check(s->Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr) == S_OK);
    Check(s->Read(got.data(), static_cast<uint32_t>(got.size()), &read) == S_OK);
    Check(read == std::min<uint64_t>(got.size(), bytes.size() - at));
    for (uint32_t i = 0; i < read; ++i) Check(got[i] == bytes[at + i]);
  }

  void Remove(TProgram& p) {
    const std::u16string name = NameOf(p.Byte());
    if (!model.count(name)) return;
    Check(root->DestroyElement(name) == S_OK);
    model.erase(name);
  }

  // Commits, closes and opens the file again from its bytes alone.
  void Reopen() {
    Check(root->Commit(STGC_DEFAULT) == S_OK);
    root.reset();
    store = std::make_shared<cfb::TMemoryByteStore>(store->Bytes());
    Check(StgOpenStorageOnStore(store, kRW, &root) == S_OK);
  }

  void CheckAll() {
    for (const auto& [name, bytes] : model) {
      StreamPtr s;
      Check(root->OpenStream(name, kRW, &s) == S_OK);
      std::vector<uint8_t> got(bytes.size() + 1);
      uint32_t read = 0;
      Check(s->Read(got.data(), static_cast<uint32_t>(got.size()), &read) == S_OK);
      got.resize(read);
      Check(got == bytes);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TProgram program(data, size);
  TFuzzFile file;
  Check(StgCreateDocfileOnStore(file.store, kCreate, &file.root) == S_OK);
  for (int step = 0; program.More() && step < 64; ++step) {
    switch (program.Byte() % 6) {
      case 0:
      case 1:
        file.Write(program);
        break;
      case 2:
        file.Resize(program);
        break;
      case 3:
        file.Read(program);
        break;
      case 4:
        file.Remove(program);
        break;
      default:
        file.Reopen();
        break;
    }
  }
  file.CheckAll();
  file.Reopen();
  file.CheckAll();
  return 0;
}
