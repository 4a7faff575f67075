// The desktop's list of recently used files (the XBEL file $XDG_DATA_HOME/recently-used.xbel
// that file managers and open dialogs read), as far as this program takes part in it: it adds
// the documents it opens and can take back its own entries. Entries of other programs are
// never removed or changed, and a file that cannot be read as XBEL is never rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

class TRecentlyUsed {
 public:
  // The list at `path` (the desktop's own list when empty); entries are marked as used by
  // `application`, which `command` starts.
  explicit TRecentlyUsed(std::string path = {}, std::string application = "Norvane",
                         std::string command = "norvane");

  // Records that this program used the file at the absolute `path` (bytes of the system) of
  // type `mimeType`. The time stamps are `now` (seconds since 1970, UTC).
  bool Add(std::string_view path, std::string_view mimeType, int64_t now, std::string* error);
  // Removes this program's entries: an entry that other programs used too loses only this
  // program's mark. Nothing to remove is not an error.
  bool ClearOwn(std::string* error);

  // $XDG_DATA_HOME/recently-used.xbel, where a missing or relative $XDG_DATA_HOME stands
  // for ~/.local/share.
  static std::string DefaultPath();
  // The file: URI of an absolute path, its bytes outside the unreserved set percent-encoded.
  static std::string FileUri(std::string_view path);

 private:
  std::string fPath;
  std::string fApplication;
  std::string fCommand;
};

}  // namespace nv
