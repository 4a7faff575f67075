/*
 * Builds size, whole-buffer and copy operations on the virtual primitives, and implements those
 * primitives over a byte vector. The memory stream keeps its position in 64 bits but between 0 and
 * INT32_MAX, so that sums can be checked before they are narrowed.
 */
#include "platform/stream/TStream.h"

#include <algorithm>
#include <cstring>

namespace nv {

int32_t TStream::Size() {
  const int32_t position = Seek(0, soFromCurrent);
  const int32_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

// Bytes read before a shortfall stay consumed: the position has already moved when the exception
// is thrown.
void TStream::ReadBuffer(void* buffer, int32_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// Works in chunks of 64 KiB, so 200000 bytes take three full chunks and one of 3392. If a chunk
// fails, those before it remain written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int32_t kChunk = 64 * 1024;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
  const int64_t total = count;
  while (count > 0) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(count, kChunk));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return total;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count < 0) return -1;
  // The position may lie past the end after a Seek; the difference is then negative and is raised
  // to 0, which gives an empty read.
  const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(fBytes.size()) - fPosition);
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, available));
  if (n > 0) std::memcpy(buffer, fBytes.data() + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count < 0) return -1;
  const int64_t end = fPosition + count;
  if (end > INT32_MAX) return -1;
  // Growing fills a gap with zeros: with 3 bytes and position 5, writing 2 gives 7 bytes, of which
  // the fourth and fifth are 0.
  if (end > static_cast<int64_t>(fBytes.size())) fBytes.resize(static_cast<size_t>(end));
  if (count > 0) std::memcpy(fBytes.data() + fPosition, buffer, static_cast<size_t>(count));
  fPosition = end;
  return count;
}

int32_t TMemoryStream::Seek(int32_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case soFromBeginning:
      base = 0;
      break;
    case soFromCurrent:
      base = fPosition;
      break;
    case soFromEnd:
      base = static_cast<int64_t>(fBytes.size());
      break;
    default:
      return -1;
  }
  const int64_t target = base + offset;
  // A refused target leaves the position unchanged; one past the end is accepted.
  if (target < 0 || target > INT32_MAX) return -1;
  fPosition = target;
  return static_cast<int32_t>(fPosition);
}

void TMemoryStream::SetSize(int32_t newSize) {
  if (newSize < 0) return;
  fBytes.resize(static_cast<size_t>(newSize));
  fPosition = std::min<int64_t>(fPosition, newSize);
}

}  // namespace nv
