/*
 * Wraps the compound-file engine in calls that return a boolean and leave the engine's code in
 * LastResult. A caller creates or opens a file, which fills RootStorage, then passes that storage
 * or a child of it as the parent for further elements, and finally reads or writes values through
 * the streams it got. Strings are built on the integer calls: a four-byte count goes first and the
 * bytes follow, so both sides must use the stream in the same order.
 */
#include "storage/structured/TStructuredStorage.h"

#include <algorithm>
#include <new>

#include "platform/text/AnsiText.h"

namespace nv {

namespace {

// The engine takes element names in UTF-16, so the 8-bit name is converted by way of UTF-8.
std::u16string ElementName(const std::string& ansi) { return Utf8ToUtf16(text::AnsiToUtf8(ansi)); }

// File names are the system's bytes: never transcoded, so any name the file system holds opens.
const std::string& FilePath(const std::string& name) { return name; }

}  // namespace

TStructuredStorage::TStructuredStorage(TMessageBox& messages) : fMessages(messages) {}

TStructuredStorage::~TStructuredStorage() { RootStorage.reset(); }

bool TStructuredStorage::CreateDocFile(const std::string& fileName, uint32_t mode) {
  // Lets go of the file held so far before the create, so that the same file can be created anew
  // without meeting its own open handle.
  RootStorage.reset();
  LastResult = StgCreateDocfile(FilePath(fileName), mode, &RootStorage);
  return LastResult == S_OK;
}

bool TStructuredStorage::OpenDocFile(const std::string& fileName, uint32_t mode) {
  LastResult = StgIsStorageFile(FilePath(fileName));
  // S_FALSE, the answer for an existing file of another format, is not a failure; such a file goes
  // on to StgOpenStorage, which settles the result.
  if (Failed(LastResult)) return false;
  RootStorage.reset();
  LastResult = StgOpenStorage(FilePath(fileName), mode, &RootStorage);
  return LastResult == S_OK;
}

bool TStructuredStorage::IsStorageFile(const std::string& fileName) {
  LastResult = StgIsStorageFile(FilePath(fileName));
  return Succeeded(LastResult);
}

bool TStructuredStorage::CreateStorage(const std::string& name, uint32_t mode,
                                       const StoragePtr& parent, StoragePtr& storage) {
  // Emptied first so that a failure never leaves an old storage in place. The parent is taken by
  // reference, so it must be a different variable from the output, or this line empties it too.
  storage.reset();
  LastResult =
      parent ? parent->CreateStorage(ElementName(name), mode, &storage) : STG_E_INVALIDPOINTER;
  return Succeeded(LastResult);
}

bool TStructuredStorage::OpenStorage(const std::string& name, uint32_t mode,
                                     const StoragePtr& parent, StoragePtr& storage) {
  storage.reset();
  LastResult =
      parent ? parent->OpenStorage(ElementName(name), mode, &storage) : STG_E_INVALIDPOINTER;
  return Succeeded(LastResult);
}

bool TStructuredStorage::CreateStream(const StoragePtr& parent, const std::string& name,
                                      uint32_t mode, StreamPtr& stream) {
  stream.reset();
  LastResult =
      parent ? parent->CreateStream(ElementName(name), mode, &stream) : STG_E_INVALIDPOINTER;
  return Succeeded(LastResult);
}

bool TStructuredStorage::OpenStream(const StoragePtr& parent, const std::string& name,
                                    uint32_t mode, StreamPtr& stream) {
  stream.reset();
  LastResult = parent ? parent->OpenStream(ElementName(name), mode, &stream) : STG_E_INVALIDPOINTER;
  return Succeeded(LastResult);
}

void TStructuredStorage::CloseStorage(StoragePtr& storage) { storage.reset(); }

void TStructuredStorage::CloseStream(StreamPtr& stream) { stream.reset(); }

bool TStructuredStorage::WriteInteger(const StreamPtr& stream, int32_t value) {
  if (!stream) {
    LastResult = STG_E_INVALIDPOINTER;
    return false;
  }
  // Shifting an unsigned copy gives the same four bytes for negative values on a host of either
  // byte order.
  const auto u = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  uint32_t written = 0;
  LastResult = stream->Write(bytes, 4, &written);
  // A short write can come with a success code, so false may be returned while LastResult is S_OK.
  return Succeeded(LastResult) && written == 4;
}

bool TStructuredStorage::ReadInteger(const StreamPtr& stream, int32_t& value) {
  if (!stream) {
    LastResult = STG_E_INVALIDPOINTER;
    return false;
  }
  uint8_t bytes[4] = {};
  uint32_t read = 0;
  LastResult = stream->Read(bytes, 4, &read);
  // Leaves the caller's value untouched on a failed or short read.
  if (Failed(LastResult) || read != 4) return false;
  value = static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

bool TStructuredStorage::WriteString(const StreamPtr& stream, const std::string& text) {
  // The count is stored as a signed 32-bit number; a longer text would read back as a negative
  // count.
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    LastResult = STG_E_INVALIDPARAMETER;
    return false;
  }
  const auto n = static_cast<uint32_t>(text.size());
  if (!WriteInteger(stream, static_cast<int32_t>(n))) return false;
  uint32_t written = 0;
  LastResult = stream->Write(text.data(), n, &written);
  // Tested before the result code, so a failing write of the text shows the message too. An empty
  // text gives 0 == 0 and stays silent.
  if (written != n)
    fMessages.Show(TMsgKind::Error, "Not all data saved to stream", TMsgButtons::Ok);
  if (Failed(LastResult)) return false;
  return written == n;
}

bool TStructuredStorage::ReadString(const StreamPtr& stream, std::string& text) {
  text.clear();
  int32_t n = 0;
  if (!ReadInteger(stream, n)) return false;
  if (n < 0) return false;
  // Allocate no more than the stream still holds: a larger count can only give a short read.
  STATSTG stat;
  LastResult = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(LastResult)) return false;
  uint64_t position = 0;
  LastResult = stream->Seek(0, STREAM_SEEK_CUR, &position);
  if (Failed(LastResult)) return false;
  // With a count of 10 and only three bytes behind it, size 7 less position 4 leaves 3, and wanted
  // becomes 3. The comparison keeps the unsigned subtraction from wrapping.
  const uint64_t remaining = stat.size > position ? stat.size - position : 0;
  const auto wanted =
      static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), remaining));
  std::string buffer;
  // The stream may really hold close to 2 GB, so the allocation can still fail; it is turned into
  // a result code because callers expect no exception.
  try {
    buffer.resize(wanted);
  } catch (const std::bad_alloc&) {
    LastResult = E_OUTOFMEMORY;
    return false;
  }
  uint32_t read = 0;
  LastResult = stream->Read(buffer.data(), wanted, &read);
  // Compares with the stored count, not with the clipped one, so a count that was cut down is
  // reported as a short read.
  if (read != static_cast<uint32_t>(n)) {
    fMessages.Show(TMsgKind::Error, "Not all data read from stream.", TMsgButtons::Ok);
  }
  if (Failed(LastResult)) return false;
  buffer.resize(read);
  // A short read without an engine error still hands over the bytes that arrived, although the
  // result is false.
  text = std::move(buffer);
  return read == static_cast<uint32_t>(n);
}

bool TStructuredStorage::Flush() {
  LastResult = RootStorage ? RootStorage->Commit(STGC_DEFAULT) : STG_E_INVALIDPOINTER;
  return LastResult == S_OK;
}

}  // namespace nv
