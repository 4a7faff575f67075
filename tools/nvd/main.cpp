// nvd: the command-line companion of Norvane.
#include <iostream>
#include <string>
#include <vector>

#include "tools/nvd/Nvd.h"
#include "tools/nvd/TTerminalPassPhrase.h"
#ifdef NVD_PDF_MODULE
#include "tools/nvd/pdf/PdfModule.h"
#endif

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  nv::nvd::TTerminalPassPhrase terminal;
  // io refers to terminal instead of owning it, so terminal must outlive the RunNvd call.
  nv::nvd::TNvdIo io{std::cout, std::cerr, terminal};
#ifdef NVD_PDF_MODULE
  // Nothing is loaded yet: that happens when a command calls loadPdf.
  io.loadPdf = [] { return nv::nvd::LoadPdfModule(NVD_PDF_MODULE); };
#endif
  return nv::nvd::RunNvd(args, io);
}
