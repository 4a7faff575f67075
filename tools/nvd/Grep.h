// nvd grep: the captions and page texts of a document searched as Find in Document searches
// them, one line of output for each line that holds a match.
#pragma once

#include <optional>
#include <string>

#include "tools/nvd/NvdDocument.h"
#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

// Exit statuses of grep, as grep has them.
enum TGrepStatus : int {
  kGrepMatched = 0,
  kGrepNothing = 1,
  kGrepError = 2,  // the file could not be read, was damaged, or the pass phrase was wrong
};

struct TGrepRequest {
  std::string file;
  std::string pattern;  // as typed: UTF-8, else Windows-1252
  bool ignoreCase = false;
  std::optional<std::string> under;  // a PATH as nvd show takes it
  TPassPhraseOptions passPhrase;
};

// Prints "PATH: LINE" for every line of a caption or page that holds a match (PATH as nvd
// show takes it, LINE the caption, or the page's line, as UTF-8). A damaged document is
// searched as far as it could be read, and its problems printed.
int Grep(const TGrepRequest& request, TNvdIo& io);

}  // namespace nv::nvd
