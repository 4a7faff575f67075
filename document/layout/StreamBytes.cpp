/*
 * Brings the bytes of a stream into memory, either all at once or piecemeal for a cursor. Small
 * values are served from a window that Copy refills through ReadAt, while larger ones go straight
 * to their destination. ReadAt keeps its failure in the source and from then on leaves the stream
 * alone.
 */
#include "document/layout/StreamBytes.h"

#include <algorithm>
#include <cstring>

namespace nv::layout {

HRESULT ReadWholeStream(const StoragePtr& parent, std::string_view name, std::string& bytes) {
  bytes.clear();
  StreamPtr stream;
  STATSTG stat;
  HRESULT hr =
      parent->OpenStream(Utf8ToUtf16(std::string(name)), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
  if (Succeeded(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr)) return hr;
  // The engine checked every stream's size against the file's when it opened the file.
  bytes.resize(static_cast<size_t>(stat.size));
  size_t got = 0;
  while (got < bytes.size()) {
    uint32_t read = 0;
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - got, 1u << 30));
    hr = stream->Read(bytes.data() + got, chunk, &read);
    got += read;
    if (Failed(hr)) break;
    if (read == 0) {
      hr = STG_E_READFAULT;
      break;
    }
  }
  bytes.resize(got);
  // The byte count decides: a failure reported along with the last bytes still gives S_OK.
  return got == static_cast<size_t>(stat.size) ? S_OK : hr;
}

}  // namespace nv::layout

namespace nv::layout {

bool TStreamSource::ReadAt(size_t at, void* out, size_t count) {
  if (Failed(fError)) return false;
  uint32_t read = 0;
  HRESULT hr = fStream.Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr);
  // The cursor never asks past the size; a text of 4 GiB or more is read in parts.
  for (size_t done = 0; Succeeded(hr) && done < count; done += read) {
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(count - done, 1u << 30));
    hr = fStream.Read(static_cast<char*>(out) + done, chunk, &read);
    // A read that succeeds with no bytes would repeat for ever, so it counts as a failure.
    if (Succeeded(hr) && read == 0) hr = STG_E_READFAULT;
  }
  fError = hr;
  return Succeeded(hr);
}

bool TStreamSource::Copy(size_t at, void* out, size_t count) {
  if (count > kWindow) return ReadAt(at, out, count);
  // With bytes 0 to 255 held, 4 bytes at 254 reach past the window, which is then refilled from
  // 254. `at + count` must lie within Size(), or the refill would hold less than is copied.
  if (at < fWindowAt || at + count > fWindowAt + fWindowSize) {
    const size_t size = std::min<size_t>(kWindow, Size() - at);
    if (!ReadAt(at, fWindow, size)) return false;
    fWindowAt = at;
    fWindowSize = size;
  }
  std::memcpy(out, fWindow + (at - fWindowAt), count);
  return true;
}

bool TStreamSource::Assign(std::string& out, size_t at, size_t count) {
  out.resize(count);
  return count == 0 || Copy(at, out.data(), count);
}

}  // namespace nv::layout
