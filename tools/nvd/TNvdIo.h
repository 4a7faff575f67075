// What a command of nvd is given: its output and error streams and the terminal it may ask a
// pass phrase from. main() hands in the process's own; tests hand in string streams.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/fs/FileSystem.h"

namespace nv::nvd {

// Exit statuses of every command.
enum TExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,  // an error; for check: a damaged file
  kExitWrongPassPhrase = 2,
  kExitIncomplete = 3,  // the document was read in part; what could be read was used
  kExitUsage = 64,      // wrong arguments
};

// Where a pass phrase is typed. Ask returns none when there is no terminal to ask on (or
// reading from it failed); the text typed, without its line end, otherwise.
class TPassPhraseSource {
 public:
  virtual ~TPassPhraseSource() = default;
  virtual std::optional<std::string> Ask(const std::string& prompt) = 0;
};

// What lays out PDF: `render` turns an HTML export (UTF-8) titled `title` into a PDF file's
// bytes, none when it cannot; when `render` is null, `failure` says why there is none.
struct TPdfLayout {
  std::function<std::optional<std::string>(const std::string& html, const std::string& title)>
      render;
  std::string failure;
};

struct TNvdIo {
  std::ostream& out;
  std::ostream& err;
  TPassPhraseSource& terminal;
  // The file system documents are saved through; the real one when null.
  fs::TFileSystem* files = nullptr;
  // Loads what lays out PDF, which only a PDF export needs. Null where nvd is built without Qt.
  std::function<TPdfLayout()> loadPdf{};
};

}  // namespace nv::nvd
