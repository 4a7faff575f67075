// The abstract byte stream of the class library: four primitive operations that a concrete
// stream overrides, and the position, size, whole-buffer and copy operations built on them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace nv {

// A whole-buffer read that got fewer bytes than asked ("Stream read error").
class EReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole-buffer write that put fewer bytes than asked ("Stream write error").
class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;

  // Primitives. Read and Write return the count transferred, or -1 on error;
  // Seek returns the new position, or -1 on error.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int32_t Seek(int32_t offset, int origin) = 0;
  virtual void SetSize(int32_t newSize) = 0;

  // Position and size, through Seek. Size leaves the position where it was.
  int32_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int32_t position) { Seek(position, soFromBeginning); }
  int32_t Size();

  // Whole-buffer transfers: anything but the full count throws EReadError / EWriteError.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);

  // Copies `count` bytes from the current position of `source` (the whole of `source`
  // from its start when `count` is 0) and returns the count copied. Throws on a short transfer.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream held in memory, growing as it is written.
class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, int origin) override;
  void SetSize(int32_t newSize) override;

  const std::vector<uint8_t>& Bytes() const { return fBytes; }
  const uint8_t* Memory() const { return fBytes.data(); }

 private:
  std::vector<uint8_t> fBytes;
  int64_t fPosition = 0;
};

}  // namespace nv
