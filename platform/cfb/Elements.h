// The storage and stream objects that the engine hands out, over one open file.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/FileRuns.h"
#include "platform/cfb/OpenFile.h"

namespace nv::cfb {

// The root storage of `file`, opened with `mode`.
StoragePtr NewRootStorage(std::shared_ptr<TOpenFile> file, uint32_t mode);

// Where bytes of `stream`, or of the stream at `path` below `storage`, lie in its file
// (TFileRuns::Find).
HRESULT FindFileRuns(IStream& stream, uint64_t pos, size_t count, TFileRuns& runs);
HRESULT FindFileRuns(IStorage& storage, std::span<const std::u16string> path, uint64_t pos,
                     size_t count, TFileRuns& runs);

}  // namespace nv::cfb
