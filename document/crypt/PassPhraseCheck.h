// A second check of a pass phrase whose digest matched. The stored digest ignores every byte
// of value 128 or more, so pass phrases that differ only there share it; deciphering the
// project captions and comparing them with their clear copies in PROJECTS tells them apart
// before a tree read under the wrong key could be saved back over the document.
#pragma once

#include <string>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"

namespace nv {

// False only when the document file `path` has project captions to compare and none of them
// deciphers, under state.fPassword, to its clear copy (one damaged caption does not refuse the
// right key). A file without projects, or one too damaged to compare, passes: there is
// nothing to tell the pass phrases apart by.
bool PassPhraseDeciphers(const std::string& path, const TEncryptionState& state,
                         TBlowfish& fBlowfish);

}  // namespace nv
