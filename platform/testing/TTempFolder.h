// A folder of one test's own under the system's temporary folder ($TMPDIR, else /tmp), removed
// with everything in it when the test ends, also what the test made unreadable.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace nv::testing {

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix = "nv-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder from " + pattern);
    fPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    namespace fs = std::filesystem;
    ::chmod(fPath.c_str(), 0700);
    for (auto it = fs::recursive_directory_iterator(
             fPath, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_symlink(ec)) ::chmod(it->path().c_str(), it->is_directory(ec) ? 0700 : 0600);
    }
    fs::remove_all(fPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return fPath; }
  // The path of `name` in the folder (which need not exist).
  std::string File(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

}  // namespace nv::testing
