// Writes the seed documents of the reader's fuzz corpus into the folder named on the command
// line: small trees, plain and encrypted, saved by our own writer.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "platform/msgbox/TMessageBox.h"

namespace {

// Prints the message and answers Ok, so a failing save says why without waiting for anyone.
class TPrintingMessageBox final : public nv::TMessageBox {
 public:
  nv::TMsgResult Show(nv::TMsgKind, const std::string& text, nv::TMsgButtons) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return nv::TMsgResult::Ok;
  }
};

// An empty text still gives a page, holding one empty string; that differs from a node added with
// nullptr.
std::unique_ptr<nv::TPage> Page(std::string text) {
  return std::make_unique<nv::TPage>(std::vector<std::string>{std::move(text)});
}

// Writes the encryption flag first and then the tree to the same path; if the flag fails, the tree
// is not attempted.
bool Save(const std::string& path, nv::TDocTree& tree, bool encrypted) {
  nv::TEncryptionState state;
  state.chkEncrypt = encrypted;
  if (encrypted) state.fPassword = "fuzz";  // the pass phrase the fuzz target reads with
  nv::TBlowfish blowfish;
  TPrintingMessageBox box;
  nv::TNoProgress progress;
  nv::TDocIoContext context{tree, state, blowfish, box, progress, {}, nullptr};
  return nv::StoreEncryptionFlag(path, state, box) && nv::SaveResources(context, path);
}

}  // namespace

// Exits with 2 for wrong usage, 1 if any save failed, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  {
    nv::TDocTree tree;
    nv::TDocNode* work = tree.AddProjectNode("Work");
    tree.AddItemNode("Plan", work, Page("x"));
    // With &= a failed save is remembered while the seeds after it are still written.
    ok &= Save(folder + "/example.nvd", tree, false);
  }
  for (const bool encrypted : {false, true}) {
    nv::TDocTree tree;
    nv::TDocNode* a = tree.AddProjectNode("A");
    nv::TDocNode* a0 = tree.AddItemNode("a0", a, Page("{\\rtf1 page}"));
    // An empty title and an empty page, with a node without a page below it: the leaf lies three
    // levels under A.
    nv::TDocNode* deep = tree.AddItemNode("", a0, Page(""));
    tree.AddItemNode("leaf", deep, nullptr);
    tree.AddItemNode("a1", a, Page("second"));
    tree.AddProjectNode("B");
    ok &= Save(folder + (encrypted ? "/nested-encrypted.nvd" : "/nested.nvd"), tree, encrypted);
  }
  return ok ? 0 : 1;
}
