// nvd's side of its PDF module: the module loaded from its one place beside the program.
#pragma once

#include <string>

#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

// Loads the module at `relative` to the folder of the running program (its real path), never
// from a path that the environment or the working folder could choose. The layout is empty,
// with the reason, when the module is missing or is not one that this nvd can call.
TPdfLayout LoadPdfModule(const std::string& relative);

}  // namespace nv::nvd
