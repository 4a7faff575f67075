// What a document file was on disk when it was opened or last saved: its size, modification
// time and a hash of its bytes. A file whose size and time are unchanged is taken as unchanged;
// otherwise its bytes decide, so a file touched without a change is not a change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/fs/FileSystem.h"

namespace nv {

struct TFileIdentity {
  bool exists = false;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  std::array<uint8_t, 32> hash{};  // SHA-256 of the bytes
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at `path`: exists false when there is none. False when it cannot
// be read.
bool ReadFileIdentity(fs::TFileSystem& files, const std::string& path, TFileIdentity* identity);

// True when the file at `path` is no longer the file `known` describes: it appeared, went,
// or holds other bytes. A file that cannot be read counts as changed.
bool ChangedElsewhere(fs::TFileSystem& files, const std::string& path, const TFileIdentity& known);

}  // namespace nv
