// The one seam through which the save, the summary information and nvd reach the file system:
// byte stores opened by name, a new file beside a path that gets its name only when it is
// complete, rename, link, remove, stat, list and folder flush. Paths are the system's bytes,
// never transcoded. Calls return 0 or an errno value; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/ByteStore.h"

namespace nv::fs {

enum class TFileKind { Missing, File, Folder, Other };

struct TFileInfo {
  TFileKind kind = TFileKind::Missing;
  uint64_t size = 0;
  // Nanoseconds since 1970 (a counter of changes in memory).
  int64_t modifiedNs = 0;
  uint32_t permissions = 0;  // the 12 low mode bits
  uint32_t owner = 0;
  uint32_t group = 0;
  // The caller may write to the file (as access(W_OK) answers).
  bool writable = false;
};

// A new file in the folder of the path it was made for. While it has no name it is reached
// through OpenName(); Publish gives it its resting name, a hidden name tied to the path it was
// made for (see IsTemporaryName). Whatever is not published and released is removed when the
// object goes, and a file that never got a name vanishes with the process.
class TTemporaryFile {
 public:
  virtual ~TTemporaryFile() = default;
  // The name under which Stores() opens the file.
  virtual const std::string& OpenName() const = 0;
  // Where Publish puts the file.
  virtual const std::string& RestingName() const = 0;
  // True when the file system gave a file without a name (O_TMPFILE).
  virtual bool Unnamed() const = 0;
  // Makes the file's bytes durable.
  virtual int Flush() = 0;
  // Gives the file its resting name (nothing to do for a file that was named from the start).
  virtual int Publish() = 0;
  // The resting name was renamed away: nothing is left to remove.
  virtual void Release() = 0;
};

// An advisory lock that marks a file as the open document of a program. It stays on the file
// it was taken on, not on the name (a save that replaces the file takes a new one), and goes
// with the object or with the process. Several may hold it on one file at once.
class TFileLock {
 public:
  virtual ~TFileLock() = default;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  // Opens files by name as byte stores (the compound-file engine's factory).
  virtual std::shared_ptr<cfb::TByteStoreFactory> Stores() = 0;
  // Follows symbolic links; a missing path gives 0 with kind Missing.
  virtual int Stat(const std::string& path, TFileInfo* info) = 0;
  // The file a symbolic link at `path` names, or `path` itself.
  virtual std::string Resolve(const std::string& path) = 0;
  // A new empty file in the folder of `target`: with the permissions and, where it may be
  // kept, the owner of `existing` (the file it will replace), or as a new file is created
  // (0666 less the umask) when `existing` is null.
  virtual int CreateTemporary(const std::string& target, const TFileInfo* existing,
                              std::unique_ptr<TTemporaryFile>* out) = 0;
  // Replaces `to` atomically.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // A second name for a file; EEXIST when `name` is taken.
  virtual int Link(const std::string& existing, const std::string& name) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Creates `folder` and the folders above it that are missing, readable by the user only.
  virtual int CreateFolder(const std::string& folder) = 0;
  // Makes the names in `folder` durable.
  virtual int FlushFolder(const std::string& folder) = 0;
  // Reads the regular file `path` whole without following a link at its end: EINVAL for
  // another kind of file, EFBIG (with nothing read) when it holds more than `limit` bytes.
  virtual int ReadFile(const std::string& path, uint64_t limit, std::string* bytes) = 0;
  // The names directly in `folder`, without "." and "..".
  virtual int List(const std::string& folder, std::vector<std::string>* names) = 0;
  // Bytes free for this user in `folder`; ENOSYS where that is not known.
  virtual int FreeSpace(const std::string& folder, uint64_t* bytes) = 0;
  // Takes the lock on the file at `path` (a temporary file's OpenName too).
  virtual int LockFile(const std::string& path, std::unique_ptr<TFileLock>* out) = 0;
  // True when a lock other than `own` (which may be null) is held on the file at `path`;
  // false when there is no such file or it cannot be asked.
  virtual bool LockedElsewhere(const std::string& path, const TFileLock* own) = 0;
  // Whether a process of this id may still be writing a temporary file.
  virtual bool ProcessAlive(int64_t pid) = 0;
  // This process's id as the temporary names carry it.
  virtual int64_t ProcessId() = 0;

  // Stores()->Open.
  HRESULT OpenStore(const std::string& path, cfb::TStoreMode mode, bool exclusive,
                    std::shared_ptr<cfb::TByteStore>* out) {
    return Stores()->Open(path, mode, exclusive, out);
  }
};

// The real file system; its stores are the compound-file engine's current factory.
TFileSystem& SystemFileSystem();

using cfb::FolderOfPath;
using cfb::NameOfPath;
using cfb::PathInFolder;

// `path` against the working folder when it is relative (as a command line may give it), so
// that it names the same file from any folder; unchanged when absolute, empty or when the
// working folder is unknown.
std::string AbsolutePath(const std::string& path);

// The resting name of a temporary file for `target`: ".<name>.<pid>.<token>.tmp" beside it.
std::string TemporaryName(const std::string& target, int64_t pid, const std::string& token);
// True when `entry` (a name in the folder of a document called `documentName`) is a temporary
// file of that document; `*pid` is the process that made it.
bool IsTemporaryName(const std::string& entry, const std::string& documentName, int64_t* pid);
// Removes the temporary files for `target` that processes which have ended left behind.
void RemoveStaleTemporaries(TFileSystem& files, const std::string& target);
// A short random token of letters and digits.
std::string RandomToken();

}  // namespace nv::fs
