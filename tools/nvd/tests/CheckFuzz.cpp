// Fuzzes nvd check, tree and the three exports on one document file. Every command must end
// with one of its statuses; check must call a file sound exactly when tree reads it whole, and
// an export of a file read in part must leave OUT alone.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/nvd/Nvd.h"

namespace {

class TNoTerminal final : public nv::nvd::TPassPhraseSource {
 public:
  std::optional<std::string> Ask(const std::string&) override { return std::nullopt; }
};

struct TFiles {
  TFiles() {
    const std::string base = "/tmp/nvd-fuzz-" + std::to_string(getpid());
    doc = base + ".nvd";
    pass = base + ".pass";
    for (const char* ext : {".txt", ".html", ".md"}) outs.push_back(base + "-out" + ext);
    std::ofstream(pass) << "key\n";
  }
  ~TFiles() {
    unlink(doc.c_str());
    unlink(pass.c_str());
    for (const std::string& out : outs) unlink(out.c_str());
  }
  std::string doc, pass;
  std::vector<std::string> outs;
};

int Run(const std::vector<std::string>& args) {
  TNoTerminal terminal;
  std::ostringstream out, err;
  nv::nvd::TNvdIo io{out, err, terminal};
  return nv::nvd::RunNvd(args, io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFiles files;
  {
    std::ofstream doc(files.doc, std::ios::binary | std::ios::trunc);
    doc.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const int check = Run({"check", "--pass-phrase-file", files.pass, files.doc});
  if (check != 0 && check != 1 && check != 2) std::abort();
  const int tree = Run({"tree", "--pass-phrase-file", files.pass, files.doc});
  if (tree != 0 && tree != 1 && tree != 2 && tree != 3) std::abort();
  if ((check == 0) != (tree == 0)) std::abort();
  for (const std::string& out : files.outs) {
    unlink(out.c_str());
    const int exported = Run({"export", "--pass-phrase-file", files.pass, files.doc, out});
    if (exported != tree) std::abort();
    if (exported != 0 && access(out.c_str(), F_OK) == 0) std::abort();
  }
  return 0;
}
