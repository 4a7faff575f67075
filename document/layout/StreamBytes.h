// Reads the streams of a document file: whole into memory for TValueCursor, or where their
// values lie with TStreamCursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/layout/TValueCursor.h"
#include "platform/cfb/CompoundFile.h"

namespace nv::layout {

// The bytes of the stream `name` in `parent`. S_OK when all of them were read; the engine's
// failure (and the bytes read before it) otherwise.
HRESULT ReadWholeStream(const StoragePtr& parent, std::string_view name, std::string& bytes);

// An open stream read where the cursor asks, through a small window so that the values at its
// start cost one read. The first failure of the engine is kept; the cursor then ends.
class TStreamSource {
 public:
  // `size` is the stream's size.
  TStreamSource(IStream& stream, uint64_t size) : fStream(stream), fSize(size) {}
  size_t Size() const { return static_cast<size_t>(fSize); }
  bool Copy(size_t at, void* out, size_t count);
  bool Assign(std::string& out, size_t at, size_t count);
  // S_OK, or the first failure of a read.
  HRESULT Error() const { return fError; }

 private:
  bool ReadAt(size_t at, void* out, size_t count);

  IStream& fStream;
  uint64_t fSize;
  HRESULT fError = S_OK;
  static constexpr size_t kWindow = 256;
  unsigned char fWindow[kWindow];
  size_t fWindowAt = 0, fWindowSize = 0;
};

}  // namespace nv::layout

namespace nv {
using TStreamCursor = TBasicValueCursor<layout::TStreamSource>;
}  // namespace nv
