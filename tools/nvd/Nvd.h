// The command-line companion nvd: argument handling, help and the six commands.
#pragma once

#include <string>
#include <vector>

#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

// Runs nvd with `args` (without the program name) and returns the exit status. Output goes to
// io.out, messages to io.err; nothing is read from standard input.
int RunNvd(const std::vector<std::string>& args, TNvdIo& io);

}  // namespace nv::nvd
