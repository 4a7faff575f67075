#include "document/save/DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

std::string SystemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error) + ".";
}

// The file a save replaces: `path` itself, or the file a symbolic link at `path` names.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file beside `target`, created empty with the permissions `target` has (or
// those of a new file). The caller removes it unless it was renamed into place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& target) {
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    std::random_device device;
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string candidate = FolderOf(target) + "/." + NameOf(target) + "." +
                                    std::to_string(device() % 1000000) + ".tmp";
      const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        if (exists) {
          fchmod(fd, mode);                         // not narrowed by the umask
          (void)!fchown(fd, st.st_uid, st.st_gid);  // kept where we may
        }
        close(fd);
        fPath = candidate;
        return;
      }
      if (errno != EEXIST) {
        fError = errno;
        return;
      }
    }
    fError = EEXIST;
  }
  ~TTemporaryFile() {
    if (!fPath.empty() && !fKept) unlink(fPath.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::string& Path() const { return fPath; }
  int Error() const { return fError; }
  void Keep() { fKept = true; }

 private:
  std::string fPath;
  int fError = 0;
  bool fKept = false;
};

// fsync of a file or folder by name; 0 or the error number.
int SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return result;
}

bool WriteSummary(TSummaryInformation& summary, const std::string& path, std::string& error) {
  try {
    if (summary.CreateInFile(path)) return true;
    error = "the document properties could not be written";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

}  // namespace

TSaveResult SaveDocumentFile(const TSaveRequest& request) {
  TSaveResult result;
  const std::string target = ResolveTarget(request.path);
  const std::string failed = "The document could not be saved to " + request.path + ": ";
  const std::string unchanged = " The file on disk was not changed.";

  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    result.error = failed + "that is a folder." + unchanged;
    return result;
  }
  // A rename could replace a file that may not be written to; refuse as a write would.
  if (exists && access(target.c_str(), W_OK) != 0) {
    result.error = failed + SystemError("the file cannot be written", errno) + unchanged;
    return result;
  }
  TTemporaryFile temp(target);
  if (temp.Path().empty()) {
    result.error = failed +
                   SystemError("cannot create a file in " + FolderOf(target), temp.Error()) +
                   unchanged;
    return result;
  }
  if (!StoreEncryptionFlag(temp.Path(), request.encryption, request.io.messages)) {
    result.error = failed + "the encryption flag could not be written." + unchanged;
    return result;
  }
  if (!SaveResources(request.io, temp.Path())) {
    result.error = failed + "not all of the tree could be written." + unchanged;
    return result;
  }
  std::string summaryError;
  if (request.summary && !WriteSummary(*request.summary, temp.Path(), summaryError)) {
    result.error = failed + summaryError + "." + unchanged;
    return result;
  }
  if (const int error = SyncPath(temp.Path(), O_RDONLY)) {
    result.error =
        failed + SystemError("the new file could not be flushed to the disk", error) + unchanged;
    return result;
  }
  if (rename(temp.Path().c_str(), target.c_str()) != 0) {
    result.error =
        failed + SystemError("the new file could not replace the old one", errno) + unchanged;
    return result;
  }
  temp.Keep();
  // The rename is done; a folder that cannot be flushed only weakens durability.
  SyncPath(FolderOf(target), O_RDONLY | O_DIRECTORY);
  result.saved = true;
  return result;
}

}  // namespace nv
