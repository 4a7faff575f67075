// Lets code written against nv::TStream work on a stream of a compound file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cfb/CompoundFile.h"
#include "platform/stream/TStream.h"

namespace nv {

class TDocFileStream final : public TStream {
 public:
  // Holds a reference to `oleStream`. An empty one sets LastError to "Stream is nil!".
  explicit TDocFileStream(StreamPtr oleStream);
  ~TDocFileStream() override = default;

  // -1 on error; LastError then holds the system's text for the code, or "Stream is nil".
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  // origin 0, 1 or 2 (from the start, the position, the end); returns the new position's low
  // 32 bits.
  int32_t Seek(int32_t offset, int origin) override;
  // A position beyond the new size is moved to it.
  void SetSize(int32_t newSize) override;

  // True when `code` is not negative; otherwise sets LastError to the system's text for it.
  bool CheckResult(HRESULT code);

  const StreamPtr OleStream;
  std::string LastError;

 private:
  bool CheckStream();
};

}  // namespace nv
