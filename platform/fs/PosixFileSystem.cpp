/*
 * Carries out file operations through POSIX calls and reports failure as an errno value. A
 * temporary file is made in the folder of its target, so that linking or renaming it into place
 * stays within one file system; its object owns the descriptor and, until Release, the resting
 * name as well. Locks live as long as the descriptor kept in the lock object, and LockedElsewhere
 * finds them by asking whether a write lock on the same byte would be refused.
 */
#include "platform/fs/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace nv::fs {
namespace {

// Turns the 0 or -1 of a system call into 0 or its error. The call must stand directly in the
// argument, so that nothing changes errno in between.
int Retry(int result) { return result == 0 ? 0 : errno; }

class TPosixTemporaryFile final : public TTemporaryFile {
 public:
  TPosixTemporaryFile(int fd, bool unnamed, std::string target, std::string resting)
      : fFd(fd), fUnnamed(unnamed), fTarget(std::move(target)), fResting(std::move(resting)) {
    fOpenName = fUnnamed ? "/proc/self/fd/" + std::to_string(fFd) : fResting;
    fNamed = !fUnnamed;
  }
  // A file that has no name vanishes when its last descriptor is closed, so only a named one that
  // was not released needs the unlink.
  ~TPosixTemporaryFile() override {
    if (fNamed && !fReleased) ::unlink(fResting.c_str());
    ::close(fFd);
  }
  const std::string& OpenName() const override { return fOpenName; }
  const std::string& RestingName() const override { return fResting; }
  bool Unnamed() const override { return fUnnamed; }
  int Flush() override {
    // A signal may interrupt the flush before the data is durable, so EINTR starts it again; other
    // errors go to the caller.
    while (::fsync(fFd) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
  // Links the open file under its resting name. If that name is taken, a new one is drawn, up to
  // 16 times, so RestingName may differ after this call from what it was before. OpenName stays
  // the same, and a second call does nothing.
  int Publish() override {
    if (fNamed) return 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
      // The name under /proc/self/fd is a symbolic link; AT_SYMLINK_FOLLOW makes the new name
      // refer to the open file instead of to that link.
      if (::linkat(AT_FDCWD, fOpenName.c_str(), AT_FDCWD, fResting.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        fNamed = true;
        return 0;
      }
      if (errno != EEXIST) return errno;
      fResting = TemporaryName(fTarget, ::getpid(), RandomToken());
    }
    return EEXIST;
  }
  void Release() override { fReleased = true; }

 private:
  int fFd;
  bool fUnnamed;
  std::string fTarget;
  std::string fResting;
  std::string fOpenName;
  bool fNamed = false;
  bool fReleased = false;
};

void Adopt(int fd, const TFileInfo* existing) {
  if (!existing) return;
  ::fchmod(fd, existing->permissions);                    // not narrowed by the umask
  (void)!::fchown(fd, existing->owner, existing->group);  // kept where we may
}

// O_TMPFILE files are not narrowed by the umask as other new files are.
uint32_t NewFilePermissions() {
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A read lock on one byte far beyond any document's end, through a lock of the open file
// description: it neither meets the engine's whole-file locks nor goes when another
// descriptor of the file is closed.
constexpr off_t kLockOffset = static_cast<off_t>(1) << 62;

struct flock LockRange(short type) {
  // Cleared first because locks of an open file description require l_pid to be 0.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kLockOffset;
  range.l_len = 1;
  return range;
}

class TPosixFileLock final : public TFileLock {
 public:
  TPosixFileLock(int fd, const struct stat& st) : fFd(fd), fDevice(st.st_dev), fNode(st.st_ino) {}
  ~TPosixFileLock() override { ::close(fFd); }
  int Fd() const { return fFd; }
  // Device and inode together identify a file, so the same file is recognised under another path,
  // and a new file put at the old path is not.
  bool Holds(const struct stat& st) const { return st.st_dev == fDevice && st.st_ino == fNode; }

 private:
  int fFd;
  dev_t fDevice;
  ino_t fNode;
};

// A descriptor for reading the regular file `path`, or -1 with errno set.
int OpenForLock(const std::string& path, struct stat* st) {
  // O_NONBLOCK keeps the open from waiting on a pipe for a writer; fstat then refuses whatever is
  // not a regular file. The check is made on the descriptor, so the file cannot be exchanged
  // between check and use.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

std::shared_ptr<cfb::TByteStoreFactory> TPosixFileSystem::Stores() {
  return cfb::ByteStoreFactory();
}

int TPosixFileSystem::Stat(const std::string& path, TFileInfo* info) {
  *info = {};
  struct stat st;
  // A missing path is a valid answer, not an error: 0 is returned with info cleared.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  info->kind = S_ISREG(st.st_mode)   ? TFileKind::File
               : S_ISDIR(st.st_mode) ? TFileKind::Folder
                                     : TFileKind::Other;
  info->size = static_cast<uint64_t>(st.st_size);
  // Widened before multiplying; 2 seconds and 5 nanoseconds give 2000000005.
  info->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info->permissions = st.st_mode & 07777;
  info->owner = st.st_uid;
  info->group = st.st_gid;
  // Asked of the system rather than read from the permission bits, so a read-only mount counts
  // too.
  info->writable = ::access(path.c_str(), W_OK) == 0;
  return 0;
}

// Follows links only when the last part of the path is one. A link that leads nowhere comes back
// as it was given, as does a path that does not exist.
std::string TPosixFileSystem::Resolve(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
  }
  return path;
}

int TPosixFileSystem::CreateTemporary(const std::string& target, const TFileInfo* existing,
                                      std::unique_ptr<TTemporaryFile>* out) {
  out->reset();
  const uint32_t permissions = existing ? existing->permissions : NewFilePermissions();
  const std::string folder = FolderOfPath(target);
  const int64_t pid = ::getpid();
  if (fAllowUnnamed) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
    if (fd >= 0) {
      // The writers reach the file by name through /proc; without it, use a named file.
      if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), W_OK) == 0) {
        Adopt(fd, existing);
        *out = std::make_unique<TPosixTemporaryFile>(fd, true, target,
                                                     TemporaryName(target, pid, RandomToken()));
        return 0;
      }
      ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return errno;
    }
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = TemporaryName(target, pid, RandomToken());
    // O_EXCL makes creation fail if the name exists, so another file is never opened by mistake;
    // the loop then tries a new token.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd >= 0) {
      Adopt(fd, existing);
      *out = std::make_unique<TPosixTemporaryFile>(fd, false, target, name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TPosixFileSystem::FreeSpace(const std::string& folder, uint64_t* bytes) {
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return errno;
  *bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return 0;
}

int TPosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Retry(::rename(from.c_str(), to.c_str()));
}

int TPosixFileSystem::Link(const std::string& existing, const std::string& name) {
  return Retry(::link(existing.c_str(), name.c_str()));
}

int TPosixFileSystem::Remove(const std::string& path) { return Retry(::unlink(path.c_str())); }

int TPosixFileSystem::CreateFolder(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  // Makes each leading part in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the empty
  // part before a leading slash.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    // EEXIST is passed over even if the name is a file; the stat at the end turns that case into
    // ENOTDIR for the last part.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Syncing a file does not make its name durable; new, renamed and removed entries need this sync
// of the folder itself.
int TPosixFileSystem::FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      result = errno;
      break;
    }
  }
  ::close(fd);
  return result;
}

int TPosixFileSystem::ReadFile(const std::string& path, uint64_t limit, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK: a pipe put in the file's place must not stop the read; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // With O_NOFOLLOW a symbolic link as the last part fails with ELOOP, reported as EINVAL like
  // other paths that are not regular files.
  if (fd < 0) return errno == ELOOP ? EINVAL : errno;
  int result = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    result = errno;
  } else if (!S_ISREG(st.st_mode)) {
    result = EINVAL;
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    result = EFBIG;
  } else {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // The end is probed into a buffer of its own, so that the text keeps the capacity of the
    // file's size; the file may have grown since its size was taken.
    char probe[4096];
    // Fills the sized buffer first, then probes until read returns 0. A file of 10 bytes that grew
    // to 12 is read as 10, then 2 through the probe, then 0. One that shrank ends early, and the
    // resize below cuts the text to what was read.
    for (;;) {
      const bool probing = done == bytes->size();
      const ssize_t n = probing ? ::read(fd, probe, sizeof probe)
                                : ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = errno;
        break;
      }
      if (n == 0) break;
      if (probing) bytes->append(probe, static_cast<size_t>(n));
      done += static_cast<size_t>(n);
      // The limit is checked again here because growth during the read can pass it although the
      // first size did not.
      if (done > limit) {
        result = EFBIG;
        break;
      }
    }
    bytes->resize(result == 0 ? done : 0);
  }
  ::close(fd);
  return result;
}

int TPosixFileSystem::List(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(dir);
  return 0;
}

int TPosixFileSystem::LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) {
  out->reset();
  struct stat st;
  const int fd = OpenForLock(path, &st);
  if (fd < 0) return errno;
  // A read lock can be held by several processes at once and needs only a descriptor open for
  // reading.
  struct flock range = LockRange(F_RDLCK);
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    return error;
  }
  *out = std::make_unique<TPosixFileLock>(fd, st);
  return 0;
}

bool TPosixFileSystem::LockedElsewhere(const std::string& path, const TFileLock* own) {
  struct stat st;
  const int fd = OpenForLock(path, &st);
  // A file that cannot be opened, or is not a regular one, counts as not locked.
  if (fd < 0) return false;
  // Asked through the own lock's description, its own lock is not in the way.
  const auto* mine = dynamic_cast<const TPosixFileLock*>(own);
  const int asking = mine && mine->Holds(st) ? mine->Fd() : fd;
  // A write lock conflicts with the read locks LockFile takes, where a read lock would not.
  // F_OFD_GETLK only asks: it sets l_type to F_UNLCK if nothing is in the way.
  struct flock range = LockRange(F_WRLCK);
  const bool locked = ::fcntl(asking, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool TPosixFileSystem::ProcessAlive(int64_t pid) {
  // For kill, 0 and negative numbers mean process groups, and a number above INT_MAX would change
  // in the cast.
  if (pid <= 0 || pid > INT_MAX) return false;
  // Signal 0 only tests for existence; EPERM means the process is there but belongs to another
  // user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int64_t TPosixFileSystem::ProcessId() { return ::getpid(); }

}  // namespace nv::fs
