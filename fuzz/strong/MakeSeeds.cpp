// Writes the seeds of the strong reader's fuzz corpus into the folder named on the command line:
// strong documents under the pass phrase "fuzz" at the cheapest costs (first byte 0), and the
// images inside them (first byte 1).
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "document/strong/StrongDocument.h"
#include "document/strong/TImageFiles.h"
#include "platform/cfb/ByteStore.h"
#include "storage/summary/TSummaryInformation.h"

namespace {

// Prints the message and answers Ok, so nothing here waits for a user.
class TPrintingMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string& text, nv::TMsgButtons) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return nv::TMsgResult::Ok;
  }
};

std::unique_ptr<nv::TPage> Page(std::string text) {
  return std::make_unique<nv::TPage>(std::vector<std::string>{std::move(text)});
}

// The mode byte goes in front, so the seed is one byte longer than its contents. A failed open
// leaves the stream in a failed state, which the test at the end reports.
bool Put(const std::string& path, uint8_t mode, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(mode));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Makes two seeds of one tree: the document from the strong writer, and the image by running the
// plain writer inside a TImageScope. A null summary is left out of the image.
bool Seed(const std::string& folder, const std::string& name, nv::TDocTree& tree,
          nv::TSummaryInformation* summary) {
  auto fs = std::make_shared<nv::cfb::TMemoryFileSystem>();
  nv::cfb::TScopedByteStoreFactory installed(fs);
  TPrintingMessageBox box;
  nv::TBlowfish blowfish;
  nv::TNoProgress progress;
  nv::TEncryptionState plain;
  nv::TDocIoContext io{tree, plain, blowfish, box, progress, {}, nullptr};
  // Create gives an optional, so the key is tested before it is used.
  const auto key = nv::TStrongKey::Create("fuzz", nv::strong::TKdfParams{1, 8192});
  // An empty result counts as success.
  if (!key || !nv::WriteStrongDocument("doc.nvd", io, summary, *key).empty()) return false;

  auto image = std::make_shared<nv::TImageStore>();
  {
    // The scope ends with this block, before the image's bytes are read; the shared pointer
    // outside keeps the image alive until then.
    nv::TImageScope scope(image);
    const std::string& path = nv::TImageScope::ImagePath();
    if (!nv::StoreEncryptionFlag(path, plain, box) || !nv::SaveResources(io, path)) return false;
    if (summary && !summary->CreateInFile(path)) return false;
  }
  // For the name "empty" this writes empty.nvd with mode 0 and empty-image with mode 1.
  return Put(folder + "/" + name + ".nvd", 0, fs->Contents("doc.nvd")) &&
         Put(folder + "/" + name + "-image", 1, {image->Bytes().begin(), image->Bytes().end()});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  nv::TDocTree nested;
  nv::TDocNode* work = nested.AddProjectNode("Work");
  nv::TDocNode* plan = nested.AddItemNode("Plan", work, Page("{\\rtf1 plan}"));
  nested.AddItemNode("Step", plan, Page("step"));
  nested.AddProjectNode("Home");
  nv::TSummaryInformation summary;
  summary.SetTitle("Seed");

  nv::TDocTree empty;
  // Stops at the first failure: if the nested seeds fail, the empty ones are not written.
  const bool ok = Seed(folder, "nested", nested, &summary) && Seed(folder, "empty", empty, nullptr);
  return ok ? 0 : 1;
}
