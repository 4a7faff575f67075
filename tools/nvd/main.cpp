// nvd: the command-line companion of Norvane.
#include <iostream>
#include <string>
#include <vector>

#include "tools/nvd/Nvd.h"
#include "tools/nvd/TTerminalPassPhrase.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  nv::nvd::TTerminalPassPhrase terminal;
  nv::nvd::TNvdIo io{std::cout, std::cerr, terminal};
  return nv::nvd::RunNvd(args, io);
}
