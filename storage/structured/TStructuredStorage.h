// A thin object over the compound-file engine: one open compound file through its root storage,
// child storages and streams inside any storage handed in, and the two stream values
// (32-bit little-endian integers and count-prefixed 8-bit texts). Every operation records the
// engine's result code in LastResult and reports success as a boolean; nothing throws.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cfb/CompoundFile.h"
#include "platform/msgbox/TMessageBox.h"

namespace nv {

class TStructuredStorage {
 public:
  // The modes the document code uses.
  // Create the file, a storage or a stream, replacing any element of the same name.
  static constexpr uint32_t ModeCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x1011
  // Open the existing file for writing.
  static constexpr uint32_t ModeOpenWrite = STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x11
  // Open the file for reading.
  static constexpr uint32_t ModeOpenRead = STGM_SHARE_DENY_WRITE | STGM_READ;  // 0x20
  // Open a storage or stream inside the file for reading.
  static constexpr uint32_t ModeOpenElementRead = STGM_SHARE_EXCLUSIVE | STGM_READ;  // 0x10

  // `messages` shows the two messages of WriteString and ReadString; it must outlive this object.
  explicit TStructuredStorage(TMessageBox& messages);
  ~TStructuredStorage();
  TStructuredStorage(const TStructuredStorage&) = delete;
  TStructuredStorage& operator=(const TStructuredStorage&) = delete;

  // File names are the system's bytes, passed on unchanged; element names are 8-bit system texts.
  bool CreateDocFile(const std::string& fileName, uint32_t mode);
  bool OpenDocFile(const std::string& fileName, uint32_t mode);
  bool IsStorageFile(const std::string& fileName);

  bool CreateStorage(const std::string& name, uint32_t mode, const StoragePtr& parent,
                     StoragePtr& storage);
  bool OpenStorage(const std::string& name, uint32_t mode, const StoragePtr& parent,
                   StoragePtr& storage);
  bool CreateStream(const StoragePtr& parent, const std::string& name, uint32_t mode,
                    StreamPtr& stream);
  bool OpenStream(const StoragePtr& parent, const std::string& name, uint32_t mode,
                  StreamPtr& stream);
  // Drop the caller's reference; the element closes when no reference is left.
  void CloseStorage(StoragePtr& storage);
  void CloseStream(StreamPtr& stream);

  bool WriteInteger(const StreamPtr& stream, int32_t value);
  bool ReadInteger(const StreamPtr& stream, int32_t& value);
  // Shows "Not all data saved to stream" on a short write.
  bool WriteString(const StreamPtr& stream, const std::string& text);
  // Shows "Not all data read from stream." on a short read. Never allocates more than the
  // stream still holds after the count.
  bool ReadString(const StreamPtr& stream, std::string& text);

  // Writes every pending byte of the root's file and fsyncs it (RootStorage->Commit): true only
  // when everything written since the file was created or opened reached the disk.
  bool Flush();

  // Result of the most recent engine call made by any operation; 0 after construction.
  HRESULT LastResult = S_OK;
  // Root storage of the file of the last CreateDocFile or OpenDocFile; empty after construction
  // and after a failed create or open.
  StoragePtr RootStorage;

 private:
  TMessageBox& fMessages;
};

}  // namespace nv
