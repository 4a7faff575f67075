// What a document file was on disk when it was opened or last saved: its size, modification
// time and a hash of its bytes. A file whose size and time are unchanged is taken as unchanged;
// otherwise its bytes decide, so a file touched without a change is not a change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/FileSystem.h"

namespace nv {

struct TFileIdentity {
  bool exists = false;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  std::array<uint8_t, 32> hash{};  // SHA-256 of the bytes
  // The file changed while its bytes were hashed: the size and time are those it had first,
  // and the hash tells nothing, so any later look finds the file changed.
  bool changedWhileHashed = false;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at `path`: exists false when there is none. False when it cannot
// be read.
bool ReadFileIdentity(fs::TFileSystem& files, const std::string& path, TFileIdentity* identity);

// Reads an identity in steps: the size and time at once, the hash a slice of bytes at a time,
// so that a large file can be hashed while the program has nothing else to do.
class TFileIdentityReader {
 public:
  TFileIdentityReader(fs::TFileSystem& files, std::string path);
  ~TFileIdentityReader();
  TFileIdentityReader(const TFileIdentityReader&) = delete;
  TFileIdentityReader& operator=(const TFileIdentityReader&) = delete;

  // Hashes up to `bytes` more of the file; true once there is nothing left to read.
  bool Step(uint64_t bytes);
  // Reads what is left and gives the identity; false when the file cannot be read.
  bool Finish(TFileIdentity* identity);
  // The file has the size and time it had when the reading began.
  bool Unchanged() const;
  // The size the file had when the reading began.
  uint64_t Size() const { return fIdentity.size; }

 private:
  struct THash;
  fs::TFileSystem& fFiles;
  std::string fPath;
  TFileIdentity fIdentity;
  bool fFailed = false;
  bool fDone = false;
  uint64_t fOffset = 0;
  std::shared_ptr<cfb::TByteStore> fStore;
  std::unique_ptr<THash> fHash;
};

// True when the file at `path` is no longer the file `known` describes: it appeared, went,
// or holds other bytes. A file that cannot be read counts as changed.
bool ChangedElsewhere(fs::TFileSystem& files, const std::string& path, const TFileIdentity& known);

}  // namespace nv
