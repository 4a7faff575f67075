/*
 * Adapts the TStream calls, with their 32-bit counts and positions, to a shared IStream. Each
 * operation starts with CheckStream, which refuses an empty OleStream and clears the text of an
 * earlier failure, and then passes the engine's code through CheckResult, which fills LastError.
 * The position is kept by OleStream itself, so other holders of that stream move it too.
 */
#include "storage/structured/TDocFileStream.h"

namespace nv {

TDocFileStream::TDocFileStream(StreamPtr oleStream) : OleStream(std::move(oleStream)) {
  if (!OleStream) LastError = "Stream is nil!";
}

bool TDocFileStream::CheckStream() {
  if (!OleStream) {
    LastError = "Stream is nil";
    return false;
  }
  LastError.clear();
  return true;
}

bool TDocFileStream::CheckResult(HRESULT code) {
  if (Succeeded(code)) return true;
  LastError = SysErrorMessage(code);
  return false;
}

int32_t TDocFileStream::Read(void* buffer, int32_t count) {
  if (!CheckStream() || count < 0) return -1;
  uint32_t read = 0;
  if (!CheckResult(OleStream->Read(buffer, static_cast<uint32_t>(count), &read))) return -1;
  return static_cast<int32_t>(read);
}

int32_t TDocFileStream::Write(const void* buffer, int32_t count) {
  if (!CheckStream() || count < 0) return -1;
  uint32_t written = 0;
  if (!CheckResult(OleStream->Write(buffer, static_cast<uint32_t>(count), &written))) return -1;
  return static_cast<int32_t>(written);
}

int32_t TDocFileStream::Seek(int32_t offset, int origin) {
  if (!CheckStream()) return -1;
  uint64_t position = 0;
  if (!CheckResult(OleStream->Seek(offset, static_cast<uint32_t>(origin), &position))) return -1;
  // Going through uint32_t keeps the low 32 bits: position 3000000000 comes back as -1294967296.
  return static_cast<int32_t>(static_cast<uint32_t>(position));
}

void TDocFileStream::SetSize(int32_t newSize) {
  if (!CheckStream()) return;
  const uint64_t size = static_cast<uint64_t>(static_cast<int64_t>(newSize));
  if (!CheckResult(OleStream->SetSize(size))) return;
  uint64_t position = 0;
  if (!CheckResult(OleStream->Seek(0, STREAM_SEEK_CUR, &position))) return;
  // Cutting 150 bytes to 0 at position 100 seeks to 0; growing from 0 to 50 skips the seek.
  if (position > size)
    CheckResult(OleStream->Seek(static_cast<int64_t>(size), STREAM_SEEK_SET, nullptr));
}

}  // namespace nv
