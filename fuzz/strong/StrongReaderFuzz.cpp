// Fuzzes the reader of strong documents. The first byte picks what the rest is:
//   even: a whole document file (key block, sealed contents), read with the pass phrase "fuzz";
//   odd:  a document image, sealed here under a fixed key, so that the reader's path past the
//         tags (the image in memory, the tree and summary readers over it) is reached as well.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "cipher/strong/SealedChunks.h"
#include "document/strong/StrongDocument.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

constexpr char kFile[] = "doc.nvd";

class TQuietMessageBox final : public TMessageBox {
 public:
  TMsgResult Show(TMsgKind, const std::string&, TMsgButtons) override { return TMsgResult::Ok; }
};

// A document's key block costs what its header asks; the fuzzer keeps to cheap ones.
bool Cheap(const TStrongHeader& header) {
  return header.costs.opsLimit <= 4 && header.costs.memLimit <= (uint64_t{1} << 20);
}

struct TRun {
  TDocTree tree;
  TEncryptionState encryption;
  TBlowfish blowfish;
  TQuietMessageBox box;
  TNoProgress progress;
  std::vector<TDocProblem> problems;
  TSummaryInformation summary;
  TDocIoContext io{tree, encryption, blowfish, box, progress, {}, &problems};

  void Verify(const TStrongOpenResult& result, size_t size) {
    switch (result.kind) {
      case TStrongOpen::Loaded:
        if (!problems.empty() || !result.message.empty()) std::abort();
        break;
      case TStrongOpen::Damaged:
        if (problems.empty()) std::abort();
        break;
      case TStrongOpen::WrongPassPhrase:
      case TStrongOpen::Refused:
        if (tree.TotalCount() != 0 || result.message.empty()) std::abort();
        break;
    }
    // Every node has a directory entry of its own (128 bytes) in the image, which is no larger
    // than the input.
    if (static_cast<size_t>(tree.TotalCount()) > size / 128 + 1) std::abort();
  }
};

const TStrongKey& FixedKey() {
  static const std::optional<TStrongKey> key =
      TStrongKey::Create("fuzz", strong::TKdfParams{1, 8192});
  return *key;
}

void ReadDocument(const std::shared_ptr<cfb::TMemoryFileSystem>& fs, const uint8_t* data,
                  size_t size) {
  fs->Put(kFile, std::vector<uint8_t>(data, data + size));
  TRun run;
  TStrongHeader header;
  TStrongOpenResult result = ReadStrongHeader(kFile, header);
  if (result.kind == TStrongOpen::Loaded) {
    if (!Cheap(header)) return;
    std::optional<TStrongKey> key;
    result = ReadStrongDocument(kFile, "fuzz", run.io, &run.summary, key);
    const bool read = result.kind == TStrongOpen::Loaded || result.kind == TStrongOpen::Damaged;
    if (read && !key) std::abort();
  }
  run.Verify(result, size);
}

void ReadImage(const uint8_t* data, size_t size) {
  // An outer file around the image: the reader of the contents takes the SEALED stream only.
  StoragePtr root;
  if (Failed(StgCreateDocfile(kFile, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &root))) {
    std::abort();
  }
  const std::vector<uint8_t> sealed =
      strong::SealChunks(FixedKey().DataKey(), std::span(data, size), 4096);
  StreamPtr stream;
  uint32_t written = 0;
  if (Failed(root->CreateStream(Utf8ToUtf16(kSealedStream),
                                STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &stream)) ||
      Failed(stream->Write(sealed.data(), static_cast<uint32_t>(sealed.size()), &written))) {
    std::abort();
  }
  stream.reset();
  if (Failed(root->Commit(STGC_DEFAULT))) std::abort();
  root.reset();

  TRun run;
  const TStrongOpenResult result = ReadStrongContents(kFile, FixedKey(), run.io, &run.summary);
  if (result.kind == TStrongOpen::WrongPassPhrase) std::abort();
  run.Verify(result, size);
}

}  // namespace
}  // namespace nv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto fs = [] {
    auto memory = std::make_shared<nv::cfb::TMemoryFileSystem>();
    nv::cfb::SetByteStoreFactory(memory);
    return memory;
  }();
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    nv::ReadDocument(fs, data + 1, size - 1);
  } else {
    nv::ReadImage(data + 1, size - 1);
  }
  return 0;
}
