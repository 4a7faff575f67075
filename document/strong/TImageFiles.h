// The document image: a whole compound file held in wiped memory, which the ordinary document
// writer and reader reach under one reserved name while a TImageScope is alive. Every other name
// goes on to the file system as before.
#pragma once

#include <memory>
#include <string>

#include "cipher/strong/TWipedBytes.h"
#include "platform/cfb/ByteStore.h"

namespace nv {

class TImageStore final : public cfb::TByteStore {
 public:
  TImageStore() = default;
  explicit TImageStore(strong::TWipedBytes bytes) : fBytes(std::move(bytes)) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override;
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override;
  HRESULT GetSize(uint64_t* size) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Flush() override { return S_OK; }
  const strong::TWipedBytes& Bytes() const { return fBytes; }

 private:
  strong::TWipedBytes fBytes;
};

// Serves `image` under ImagePath() until destroyed. Scopes nest; the innermost one serves.
class TImageScope {
 public:
  explicit TImageScope(std::shared_ptr<TImageStore> image);
  ~TImageScope();
  TImageScope(const TImageScope&) = delete;
  TImageScope& operator=(const TImageScope&) = delete;

  // A name that no file can have (it starts with a zero byte, which no path may hold), so that
  // without a scope every open of it fails instead of reaching a file.
  static const std::string& ImagePath();

 private:
  std::shared_ptr<cfb::TByteStoreFactory> fPrevious;
};

}  // namespace nv
