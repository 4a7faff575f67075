// Where bytes of a stream lie in its file, so that they can be read on any thread, several
// streams at once. The engine's objects serve one thread at a time: the runs are found on it (or
// under the caller's lock), and then read straight from the file, around the engine's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/HResult.h"

namespace nv::cfb {

struct TFileRun {
  uint64_t offset = 0;  // in the file
  size_t length = 0;
};

class TFileRuns {
 public:
  // Finds where up to `count` bytes of `stream` from `pos` lie, fewer only at the end of the
  // stream. STG_E_UNIMPLEMENTEDFUNCTION for a stream that is not this engine's, or whose file is
  // open for writing (its cache may hold bytes not yet in the file). A fault of the stream's
  // chain is found here, as a read of the same bytes would find it.
  HRESULT Find(IStream& stream, uint64_t pos, size_t count);
  // The same for the stream at `path` below `storage` (the names of the storages down to it,
  // then its own), found without opening any of them: STG_E_FILENOTFOUND when there is none.
  HRESULT Find(IStorage& storage, std::span<const std::u16string> path, uint64_t pos, size_t count);

  // The bytes found: Size() of them into `buffer`, the runs in turn, `*got` of them before a
  // failure. Safe on any thread while the file is open and not written. Bytes beyond the end of
  // the file read as zeros, as the engine reads a short last sector.
  HRESULT Read(void* buffer, size_t* got) const;
  size_t Size() const { return fSize; }

  // For the engine: the store the runs lie in, and each run in turn (joined to the last one
  // where it follows on).
  void Start(const std::shared_ptr<TByteStore>& store);
  void Add(uint64_t offset, size_t length);

 private:
  std::shared_ptr<TByteStore> fStore;
  std::vector<TFileRun> fRuns;
  size_t fSize = 0;
};

}  // namespace nv::cfb
