// nvd check: reads a document file as the program opens it and lists every problem found.
#pragma once

#include <string>

#include "tools/nvd/NvdDocument.h"
#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

// Prints the problems of `path` one a line on io.out ("<element>: <problem>"), then one line
// that says whether the file is sound. Returns kExitOk for a sound file, kExitFailed for a
// damaged one (or one that cannot be read at all), kExitWrongPassPhrase for a pass phrase that
// does not match.
int CheckDocument(const std::string& path, const TPassPhraseOptions& passPhrase, TNvdIo& io);

}  // namespace nv::nvd
