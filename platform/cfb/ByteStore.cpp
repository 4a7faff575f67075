/*
 * Serves reads and writes at byte offsets over a vector in memory, a POSIX file or a file of a
 * simulated file system. A factory turns a path and a mode into a store, and the lock taken on
 * opening lasts as long as that store. The simulated file system keeps flushed bytes and flushed
 * names apart from the current ones, so that Crash can go back to them. The faulty factory wraps
 * another factory and fails writes and flushes by a plan. ByteStoreFactory hands out the factory
 * in use, and SetByteStoreFactory swaps it.
 */
#include "platform/cfb/ByteStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace nv::cfb {

// ---- memory ----

HRESULT TMemoryByteStore::ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) {
  *got = 0;
  // A read at or past the end succeeds with *got at 0, so callers must look at *got. The test also
  // keeps the subtraction below from wrapping.
  if (offset >= fBytes.size()) return S_OK;
  // With 10 bytes stored, a read of 4 at offset 8 gives 2.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, fBytes.size() - offset));
  std::memcpy(buffer, fBytes.data() + offset, n);
  *got = n;
  return S_OK;
}

// Bytes beyond the end are appended, not zeroed first and then copied over: a file written in
// order passes over its bytes once.
HRESULT TMemoryByteStore::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  // An empty write past the end does not grow the store.
  if (count == 0) return S_OK;
  const uint64_t end = offset + count;
  // The first test catches a sum that wraps around 64 bits, the second limits the store to 2^40
  // bytes.
  if (end < offset || end > (uint64_t{1} << 40)) return STG_E_MEDIUMFULL;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // The part that falls on bytes already there. With 10 bytes stored, a write of 6 at offset 8 has
  // 2 inside: the other 4 are appended, then the 2 are copied over bytes 8 and 9.
  const size_t inside = offset < fBytes.size() ? std::min(count, fBytes.size() - offset) : 0;
  try {
    // Room first, growing by doubling, so that a failure changes nothing.
    if (end > fBytes.capacity())
      fBytes.reserve(static_cast<size_t>(std::max<uint64_t>(end, 2 * fBytes.capacity())));
    // A gap before the write is filled with zeros, so that the insert starts exactly at offset.
    if (offset > fBytes.size()) fBytes.resize(static_cast<size_t>(offset));
    fBytes.insert(fBytes.end(), bytes + inside, bytes + count);
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  std::memcpy(fBytes.data() + offset, bytes, inside);
  return S_OK;
}

HRESULT TMemoryByteStore::GetSize(uint64_t* size) {
  *size = fBytes.size();
  return S_OK;
}

// Growing adds zero bytes, shrinking drops the tail.
HRESULT TMemoryByteStore::SetSize(uint64_t size) {
  if (size > (uint64_t{1} << 40)) return STG_E_MEDIUMFULL;
  try {
    fBytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return STG_E_MEDIUMFULL;
  }
  return S_OK;
}

// ---- POSIX files ----

namespace {

// The writing flag matters only for errors without a case of their own: EIO becomes a write fault
// or a read fault.
HRESULT FromErrno(int error, bool writing) {
  switch (error) {
    case ENOENT:
      return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return STG_E_ACCESSDENIED;
    case EEXIST:
      return STG_E_FILEALREADYEXISTS;
    case EMFILE:
    case ENFILE:
      return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return STG_E_MEDIUMFULL;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    // What flock gives when LOCK_NB is set and another holder has the lock.
    case EWOULDBLOCK:
      return STG_E_SHAREVIOLATION;
    default:
      return writing ? STG_E_WRITEFAULT : STG_E_READFAULT;
  }
}

// Owns the descriptor: closing it in the destructor also lets go of the flock taken by Open.
class TPosixByteStore final : public TByteStore {
 public:
  explicit TPosixByteStore(int fd) : fFd(fd) {}
  ~TPosixByteStore() override { ::close(fFd); }

  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
    *got = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    // pread may return fewer bytes than asked, so it is repeated until the count is reached or the
    // file ends.
    while (*got < count) {
      const ssize_t n = ::pread(fFd, p + *got, count - *got, static_cast<off_t>(offset + *got));
      if (n < 0) {
        // A signal came before any byte was moved; the same call is made again.
        if (errno == EINTR) continue;
        return FromErrno(errno, false);
      }
      // End of file: a short count with S_OK, as in the memory store.
      if (n == 0) break;
      *got += static_cast<size_t>(n);
    }
    return S_OK;
  }

  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(fFd, p + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno, true);
      }
      // Without this, a write that makes no progress would loop forever.
      if (n == 0) return STG_E_WRITEFAULT;
      done += static_cast<size_t>(n);
    }
    return S_OK;
  }

  HRESULT GetSize(uint64_t* size) override {
    struct stat st;
    if (::fstat(fFd, &st) != 0) return FromErrno(errno, false);
    *size = static_cast<uint64_t>(st.st_size);
    return S_OK;
  }

  HRESULT SetSize(uint64_t size) override {
    while (::ftruncate(fFd, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) return FromErrno(errno, true);
    }
    return S_OK;
  }

  // Makes the file's own data durable; a new name in its folder needs a flush of the folder as
  // well.
  HRESULT Flush() override {
    while (::fsync(fFd) != 0) {
      if (errno != EINTR) return FromErrno(errno, true);
    }
    return S_OK;
  }

 private:
  int fFd;
};

}  // namespace

// The order keeps other users' data intact: open without emptying, refuse what is not a regular
// file, take the lock, and only then cut the file to nothing. *out is set on success only, and
// each failure after the open closes the descriptor.
HRESULT TPosixFileFactory::Open(const std::string& path, TStoreMode mode, bool exclusive,
                                std::shared_ptr<TByteStore>* out) {
  out->reset();
  // A NUL inside the path would end it early in c_str() and open another file.
  if (path.empty() || path.find('\0') != std::string::npos) return STG_E_INVALIDNAME;
  // O_NONBLOCK: opening a named pipe must not wait for its other end; it is refused below.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case TStoreMode::Peek:
    case TStoreMode::OpenRead:
      flags |= O_RDONLY;
      break;
    case TStoreMode::OpenReadWrite:
      flags |= O_RDWR;
      break;
    case TStoreMode::Create:
      // O_EXCL makes the open fail with EEXIST if the name is taken, even when two callers create
      // it at once.
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
    case TStoreMode::CreateOrReplace:
      // No O_TRUNC here: it would empty the file before the lock shows whether someone else is
      // using it.
      flags |= O_RDWR | O_CREAT;
      break;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    // Kept because stat below can overwrite errno.
    const int error = errno;
    if (error == ENOENT) {
      // A missing folder is a missing path, a missing file in an existing folder a missing file.
      const size_t slash = path.find_last_of('/');
      // "a/b.nvd" gives "a", "/b.nvd" gives "/", and "b.nvd" gives the current folder.
      const std::string folder = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : path.substr(0, slash);
      struct stat st;
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return STG_E_PATHNOTFOUND;
    }
    return FromErrno(error, false);
  }
  struct stat st;
  // The check is made on the open descriptor, not the path, so the file checked is the file used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return STG_E_ACCESSDENIED;
  }
  // Peek takes no lock, so it can read a file that another store holds exclusively.
  if (mode != TStoreMode::Peek) {
    // Fails at once instead of waiting. The lock is advisory: it holds off only those who also
    // call flock.
    while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // Worked out before close, which may change errno.
      const HRESULT hr = errno == EWOULDBLOCK ? STG_E_SHAREVIOLATION : FromErrno(errno, false);
      ::close(fd);
      return hr;
    }
  }
  if (mode == TStoreMode::CreateOrReplace && ::ftruncate(fd, 0) != 0) {
    const HRESULT hr = FromErrno(errno, true);
    ::close(fd);
    return hr;
  }
  *out = std::make_shared<TPosixByteStore>(fd);
  return S_OK;
}

// ---- memory file system ----

std::string FolderOfPath(const std::string& path) {
  // "a/b" gives "a", "/b" gives "/" and "b" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a slash only where the folder does not end in one, so "/" and "b" give "/b". An empty
// folder gives "/b" too, a path from the root.
std::string PathInFolder(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// One file, apart from its names: after Link two paths share it, and an open handle keeps it alive
// after Remove. durable holds the bytes of the last Flush, shared counts the shared locks, and
// tick rises with each change of contents through a handle or a replacing open.
struct TMemoryFileSystem::File {
  std::shared_ptr<TMemoryByteStore> bytes = std::make_shared<TMemoryByteStore>();
  std::vector<uint8_t> durable;
  int shared = 0;
  bool exclusive = false;
  uint32_t permissions = 0666;
  int64_t tick = 0;
};

namespace {

// Where files without a name live; no folder of a test is called so.
constexpr char kUnnamedFolder[] = "<unnamed>";

// Holds one lock on the file, as Open took it, and gives it back when destroyed.
class TMemoryFileHandle final : public TByteStore {
 public:
  TMemoryFileHandle(std::shared_ptr<TMemoryFileSystem::File> file, int lock)
      : fFile(std::move(file)), fLock(lock) {}
  ~TMemoryFileHandle() override;
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override;
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override;
  HRESULT GetSize(uint64_t* size) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Flush() override;

 private:
  std::shared_ptr<TMemoryFileSystem::File> fFile;
  int fLock;  // 0 none, 1 shared, 2 exclusive
};

}  // namespace

TMemoryFileHandle::~TMemoryFileHandle() {
  // Crash sets the count to 0 while handles may still be alive, so it is tested before going down.
  if (fLock == 1 && fFile->shared > 0) --fFile->shared;
  if (fLock == 2) fFile->exclusive = false;
}
HRESULT TMemoryFileHandle::ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) {
  return fFile->bytes->ReadAt(offset, buffer, count, got);
}
HRESULT TMemoryFileHandle::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  // Counted before the write, so a write that fails moves the tick too.
  ++fFile->tick;
  return fFile->bytes->WriteAt(offset, buffer, count);
}
HRESULT TMemoryFileHandle::GetSize(uint64_t* size) { return fFile->bytes->GetSize(size); }
HRESULT TMemoryFileHandle::SetSize(uint64_t size) {
  ++fFile->tick;
  return fFile->bytes->SetSize(size);
}
// Makes the bytes durable but not the name; that takes FlushFolder.
HRESULT TMemoryFileHandle::Flush() {
  fFile->durable = fFile->bytes->Bytes();
  return S_OK;
}

// Follows the POSIX factory's rules on modes and locks, with permissions checked against the
// simulated bits. A new file needs a writable folder, an existing one only a write bit of its own.
HRESULT TMemoryFileSystem::Open(const std::string& path, TStoreMode mode, bool exclusive,
                                std::shared_ptr<TByteStore>* out) {
  out->reset();
  if (path.empty()) return STG_E_INVALIDNAME;
  const bool writing = mode != TStoreMode::Peek && mode != TStoreMode::OpenRead;
  auto it = fFiles.find(path);
  if (it == fFiles.end()) {
    if (mode != TStoreMode::Create && mode != TStoreMode::CreateOrReplace)
      return STG_E_FILENOTFOUND;
    if (!FolderWritable(FolderOfPath(path))) return STG_E_ACCESSDENIED;
    it = fFiles.emplace(path, std::make_shared<File>()).first;
  } else if (mode == TStoreMode::Create) {
    return STG_E_FILEALREADYEXISTS;
  } else if (writing && (it->second->permissions & 0222) == 0) {
    return STG_E_ACCESSDENIED;
  }
  File& file = *it->second;
  int lock = 0;
  if (mode != TStoreMode::Peek) {
    // An exclusive holder shuts out everyone but Peek; shared holders shut out only an exclusive
    // open. A file just created above has no locks, so this cannot fail and leave it behind.
    if (file.exclusive || (exclusive && file.shared > 0)) return STG_E_SHAREVIOLATION;
    if (exclusive) {
      file.exclusive = true;
      lock = 2;
    } else {
      ++file.shared;
      lock = 1;
    }
  }
  // Done after the lock is taken. The durable bytes stay, so a crash before the next Flush brings
  // the old contents back.
  if (mode == TStoreMode::CreateOrReplace) {
    file.bytes->SetSize(0);
    ++file.tick;
  }
  *out = std::make_shared<TMemoryFileHandle>(it->second, lock);
  return S_OK;
}

bool TMemoryFileSystem::Exists(const std::string& path) const { return fFiles.count(path) != 0; }

std::vector<uint8_t> TMemoryFileSystem::Contents(const std::string& path) const {
  auto it = fFiles.find(path);
  return it == fFiles.end() ? std::vector<uint8_t>{} : it->second->bytes->Bytes();
}

// Puts a new file under the path, with bytes and name both durable. Handles opened earlier keep
// the old file and its locks.
void TMemoryFileSystem::Put(const std::string& path, std::vector<uint8_t> bytes) {
  auto file = std::make_shared<File>();
  file->durable = bytes;
  file->bytes = std::make_shared<TMemoryByteStore>(std::move(bytes));
  fFiles[path] = file;
  fDurableNames[path] = std::move(file);
}

// The first handle is "<unnamed>/1". It works as a path for Open and Link, but is not a durable
// name, so a crash drops it unless its folder was flushed.
int TMemoryFileSystem::CreateUnnamed(std::string* handle) {
  *handle = std::string(kUnnamedFolder) + "/" + std::to_string(++fUnnamed);
  fFiles[*handle] = std::make_shared<File>();
  return 0;
}

// Returns 0 or an errno value, as Rename and Remove do. Both names then stand for the same file,
// and an existing name is not replaced.
int TMemoryFileSystem::Link(const std::string& existing, const std::string& name) {
  auto it = fFiles.find(existing);
  if (it == fFiles.end()) return ENOENT;
  if (fFiles.count(name) != 0) return EEXIST;
  if (!FolderWritable(FolderOfPath(name))) return EACCES;
  fFiles[name] = it->second;
  return 0;
}

// Replaces a file already at the new name. The durable names change only with FlushFolder: a crash
// before that brings the old name back, and flushing only the target's folder of two leaves the
// file under both.
int TMemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = fFiles.find(from);
  if (it == fFiles.end()) return ENOENT;
  if (!FolderWritable(FolderOfPath(from)) || !FolderWritable(FolderOfPath(to))) return EACCES;
  if (from == to) return 0;
  // Copied first, because erase destroys the entry that it points into.
  auto file = it->second;
  fFiles.erase(it);
  fFiles[to] = std::move(file);
  return 0;
}

// Handles still open go on working, and the durable name remains until the folder is flushed.
int TMemoryFileSystem::Remove(const std::string& path) {
  auto it = fFiles.find(path);
  if (it == fFiles.end()) return ENOENT;
  if (!FolderWritable(FolderOfPath(path))) return EACCES;
  fFiles.erase(it);
  return 0;
}

// Gives direct entries only: "a/b/c" is listed under "a/b", not under "a".
std::vector<std::string> TMemoryFileSystem::List(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& [path, file] : fFiles) {
    if (FolderOfPath(path) == folder) names.push_back(NameOfPath(path));
  }
  return names;
}

// First forgets durable names that are gone from the folder, then records those there now. Bytes
// are not flushed: a file whose name is durable but which was never flushed comes back empty after
// a crash.
void TMemoryFileSystem::FlushFolder(const std::string& folder) {
  for (auto it = fDurableNames.begin(); it != fDurableNames.end();) {
    if (FolderOfPath(it->first) == folder && fFiles.count(it->first) == 0) {
      it = fDurableNames.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [path, file] : fFiles) {
    if (FolderOfPath(path) == folder) fDurableNames[path] = file;
  }
}

// Goes back to the flushed names, each with the bytes of its last flush, and clears the locks.
// Permissions and ticks stay as they are.
void TMemoryFileSystem::Crash() {
  fFiles = fDurableNames;
  for (auto& [path, file] : fFiles) {
    file->bytes = std::make_shared<TMemoryByteStore>(file->durable);
    file->shared = 0;
    file->exclusive = false;
  }
}

void TMemoryFileSystem::SetWritable(const std::string& path, bool writable) {
  auto it = fFiles.find(path);
  if (it == fFiles.end()) return;
  uint32_t& p = it->second->permissions;
  // Not symmetric: off clears all three write bits, on sets only the owner's, so 0666 becomes 0444
  // and then 0644.
  p = writable ? (p | 0200) : (p & ~0222u);
}

bool TMemoryFileSystem::Writable(const std::string& path) const {
  auto it = fFiles.find(path);
  return it != fFiles.end() && (it->second->permissions & 0222) != 0;
}

// Only read-only folders are recorded; a folder never mentioned counts as writable.
void TMemoryFileSystem::SetFolderWritable(const std::string& folder, bool writable) {
  if (writable) {
    fReadOnlyFolders.erase(folder);
  } else {
    fReadOnlyFolders[folder] = true;
  }
}

bool TMemoryFileSystem::FolderWritable(const std::string& folder) const {
  return fReadOnlyFolders.count(folder) == 0;
}

uint32_t TMemoryFileSystem::Permissions(const std::string& path) const {
  auto it = fFiles.find(path);
  return it == fFiles.end() ? 0 : it->second->permissions;
}

void TMemoryFileSystem::SetPermissions(const std::string& path, uint32_t permissions) {
  auto it = fFiles.find(path);
  // The mask keeps the nine permission bits and the set-user, set-group and sticky bits.
  if (it != fFiles.end()) it->second->permissions = permissions & 07777;
}

// 0 means either no such file or one whose contents have not changed since it was made.
int64_t TMemoryFileSystem::ModifiedTick(const std::string& path) const {
  auto it = fFiles.find(path);
  return it == fFiles.end() ? 0 : it->second->tick;
}

// ---- fault injection ----

TFaultyByteStore::TFaultyByteStore(std::shared_ptr<TByteStore> inner,
                                   std::shared_ptr<Counters> counters)
    : fInner(std::move(inner)), fCounters(std::move(counters)) {
  // What the store holds now counts as flushed, so DropUnflushed has a state to return to before
  // the first Flush.
  if (Failed(Snapshot())) fDurable.clear();
}

HRESULT TFaultyByteStore::Snapshot() {
  uint64_t size = 0;
  HRESULT hr = fInner->GetSize(&size);
  if (Failed(hr)) return hr;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t got = 0;
  hr = fInner->ReadAt(0, bytes.data(), bytes.size(), &got);
  if (Failed(hr)) return hr;
  // The read may come up short; only the bytes it gave are kept. fDurable is replaced only once
  // everything has worked.
  bytes.resize(got);
  fDurable = std::move(bytes);
  return S_OK;
}

HRESULT TFaultyByteStore::ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (fDead) return STG_E_REVERTED;
  return fInner->ReadAt(offset, buffer, count, got);
}

HRESULT TFaultyByteStore::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  if (fDead) return STG_E_REVERTED;
  Counters& c = *fCounters;
  ++c.writes;
  // Numbers start at 1 and run across all stores that share the counters: with 3, two writes pass
  // and every later one fails. 0 turns this off.
  if (c.plan.failWriteNumber > 0 && c.writes >= c.plan.failWriteNumber) return c.plan.error;
  if (c.plan.failAfterBytes >= 0) {
    // With a limit of 100 and 90 bytes written, a write of 20 stores 10 and fails; after that
    // nothing more fits. A write that fits exactly passes, and a negative limit turns this off.
    const int64_t room = c.plan.failAfterBytes - c.bytes;
    if (room < static_cast<int64_t>(count)) {
      // A torn write: the bytes that fit reach the store, the call fails.
      if (room > 0) {
        fInner->WriteAt(offset, buffer, static_cast<size_t>(room));
        c.bytes += room;
      }
      return c.plan.error;
    }
  }
  c.bytes += static_cast<int64_t>(count);
  return fInner->WriteAt(offset, buffer, count);
}

HRESULT TFaultyByteStore::GetSize(uint64_t* size) {
  if (fDead) return STG_E_REVERTED;
  return fInner->GetSize(size);
}

HRESULT TFaultyByteStore::SetSize(uint64_t size) {
  if (fDead) return STG_E_REVERTED;
  return fInner->SetSize(size);
}

HRESULT TFaultyByteStore::Flush() {
  if (fDead) return STG_E_REVERTED;
  // Fails before the snapshot is taken, so the writes since the last good flush still count as
  // unflushed.
  if (fCounters->plan.failFlush) return fCounters->plan.error;
  HRESULT hr = fInner->Flush();
  if (Failed(hr)) return hr;
  return Snapshot();
}

// Plays a power cut: puts the last flushed bytes back, then makes every further call fail with
// STG_E_REVERTED. It goes straight to the inner store, so the plan cannot fail it and nothing is
// counted. A second call does nothing.
void TFaultyByteStore::DropUnflushed() {
  if (fDead) return;
  fInner->SetSize(0);
  fInner->WriteAt(0, fDurable.data(), fDurable.size());
  fInner->Flush();
  fDead = true;
}

// One set of counters serves all stores of this factory, so the plan's limits apply to their
// writes together, not to each file.
TFaultyFileFactory::TFaultyFileFactory(std::shared_ptr<TByteStoreFactory> inner, TFaultPlan plan)
    : fInner(std::move(inner)), fCounters(std::make_shared<TFaultyByteStore::Counters>()) {
  fCounters->plan = plan;
}

HRESULT TFaultyFileFactory::Open(const std::string& path, TStoreMode mode, bool exclusive,
                                 std::shared_ptr<TByteStore>* out) {
  out->reset();
  std::shared_ptr<TByteStore> inner;
  const HRESULT hr = fInner->Open(path, mode, exclusive, &inner);
  if (Failed(hr)) return hr;
  auto store = std::make_shared<TFaultyByteStore>(std::move(inner), fCounters);
  // Held weakly, so the factory does not keep a store, and with it the lock, alive.
  fStores.push_back(store);
  *out = std::move(store);
  return S_OK;
}

// Gives the stores still in use, in the order they were opened.
std::vector<std::shared_ptr<TFaultyByteStore>> TFaultyFileFactory::Stores() const {
  std::vector<std::shared_ptr<TFaultyByteStore>> out;
  for (const auto& weak : fStores) {
    if (auto s = weak.lock()) out.push_back(std::move(s));
  }
  return out;
}

// ---- the factory in use ----

namespace {
// Made on first use, so it is ready even when called while other static objects are being built.
// The reference lets SetByteStoreFactory replace it.
std::shared_ptr<TByteStoreFactory>& CurrentFactory() {
  static std::shared_ptr<TByteStoreFactory> factory = std::make_shared<TPosixFileFactory>();
  return factory;
}
}  // namespace

std::shared_ptr<TByteStoreFactory> ByteStoreFactory() { return CurrentFactory(); }

// Null puts the POSIX files back. The factory returned is the one to pass in later to undo the
// change; stores already open are not affected.
std::shared_ptr<TByteStoreFactory> SetByteStoreFactory(std::shared_ptr<TByteStoreFactory> factory) {
  auto previous = CurrentFactory();
  CurrentFactory() = factory ? std::move(factory) : std::make_shared<TPosixFileFactory>();
  return previous;
}

}  // namespace nv::cfb
