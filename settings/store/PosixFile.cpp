#include "settings/store/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nv {
namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `folder` and the folders above it that are missing, readable by the user only.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) errno = ENOTDIR;
    return S_ISDIR(info.st_mode);
  }
  const std::string parent = Parent(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxSize,
                                         std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *error = Failure("cannot open", path);
    return std::nullopt;
  }
  std::string bytes;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && static_cast<size_t>(info.st_size) > maxSize) {
    *error = path + " is too large";
    ::close(fd);
    return std::nullopt;
  }
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() + static_cast<size_t>(n) > maxSize) {
      ok = n == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (!ok) *error = Failure("cannot read", path);
  ::close(fd);
  return ok ? std::optional(std::move(bytes)) : std::nullopt;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string folder = Parent(path);
  if (!MakeFolders(folder)) {
    *error = Failure("cannot create the folder", folder);
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = Failure("cannot create a file beside", path);
    return false;
  }
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!written) *error = Failure("cannot write", temporary);
  const bool closed = ::close(fd) == 0;
  if (written && !closed) *error = Failure("cannot write", temporary);
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (written && closed) *error = Failure("cannot replace", path);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself lasts once the folder is on disk.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace nv
