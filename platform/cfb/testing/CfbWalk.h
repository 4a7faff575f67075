// A walk over every element of a compound file, for tests and tools that dump or compare files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"
#include "platform/text/Utf16.h"

namespace nv::cfb::testing {

// `bytes` is the whole stream for a stream and null for a storage.
using TElementVisitor = std::function<void(const std::string& path, const STATSTG& element,
                                           const std::vector<uint8_t>* bytes)>;

// Visits every element below `storage` in the file's name order, each storage before what it
// holds; paths are "A/B/C" in UTF-8. False when an element cannot be listed, opened or read.
inline bool WalkElements(const StoragePtr& storage, const TElementVisitor& visit,
                         const std::string& prefix = "") {
  std::vector<STATSTG> elements;
  if (Failed(storage->EnumElements(&elements))) return false;
  for (const STATSTG& e : elements) {
    const std::string path = prefix + text::Utf16ToUtf8(e.name);
    if (e.type == STGTY_STREAM) {
      StreamPtr stream;
      if (Failed(storage->OpenStream(e.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream)))
        return false;
      std::vector<uint8_t> bytes(static_cast<size_t>(e.size));
      uint32_t read = 0;
      if (Failed(stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &read)) ||
          read != bytes.size())
        return false;
      visit(path, e, &bytes);
    } else {
      visit(path, e, nullptr);
      StoragePtr child;
      if (Failed(storage->OpenStorage(e.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &child)) ||
          !WalkElements(child, visit, path + "/"))
        return false;
    }
  }
  return true;
}

}  // namespace nv::cfb::testing
