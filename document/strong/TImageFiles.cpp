/*
 * Lets code that opens stores by path work on a document in memory. A TImageScope installs a
 * factory that answers the reserved name with the shared image and passes other paths to the
 * factory it found. Scopes must end in the reverse order of their start, because each puts back
 * the factory that was there before it.
 */
#include "document/strong/TImageFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace nv {

namespace {

class TImageFactory final : public cfb::TByteStoreFactory {
 public:
  TImageFactory(std::shared_ptr<TImageStore> image, std::shared_ptr<cfb::TByteStoreFactory> next)
      : fImage(std::move(image)), fNext(std::move(next)) {}
  HRESULT Open(const std::string& path, cfb::TStoreMode mode, bool exclusive,
               std::shared_ptr<cfb::TByteStore>* out) override {
    if (path != TImageScope::ImagePath()) return fNext->Open(path, mode, exclusive, out);
    // Creating starts from an empty image; the other modes keep the bytes, so an image just
    // written can be read back.
    if (mode == cfb::TStoreMode::Create || mode == cfb::TStoreMode::CreateOrReplace) {
      fImage->SetSize(0);
    }
    *out = fImage;
    return S_OK;
  }

 private:
  std::shared_ptr<TImageStore> fImage;
  std::shared_ptr<cfb::TByteStoreFactory> fNext;
};

}  // namespace

HRESULT TImageStore::ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) {
  *got = 0;
  // Reading at or past the end succeeds with 0 bytes, and the subtraction below cannot wrap. With
  // 10 bytes held, 4 asked for at offset 8 give 2.
  if (offset >= fBytes.size()) return S_OK;
  *got = std::min<uint64_t>(count, fBytes.size() - offset);
  std::memcpy(buffer, fBytes.data() + offset, *got);
  return S_OK;
}

HRESULT TImageStore::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  // Keeps offset + count from wrapping to a small number, which would skip the resize and copy
  // outside the bytes.
  if (offset > std::numeric_limits<size_t>::max() - count) return STG_E_MEDIUMFULL;
  try {
    if (offset + count > fBytes.size()) fBytes.resize(offset + count);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  // An empty write may come with a null pointer, which memcpy must not be given.
  if (count) std::memcpy(fBytes.data() + offset, buffer, count);
  return S_OK;
}

HRESULT TImageStore::GetSize(uint64_t* size) {
  *size = fBytes.size();
  return S_OK;
}

HRESULT TImageStore::SetSize(uint64_t size) {
  try {
    fBytes.resize(size);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

TImageScope::TImageScope(std::shared_ptr<TImageStore> image) : fPrevious(cfb::ByteStoreFactory()) {
  cfb::SetByteStoreFactory(std::make_shared<TImageFactory>(std::move(image), fPrevious));
}

TImageScope::~TImageScope() { cfb::SetByteStoreFactory(fPrevious); }

const std::string& TImageScope::ImagePath() {
  // The length is passed because the leading zero byte would otherwise end the string at once: 1 +
  // 22 characters.
  static const std::string path("\0norvane-document-image", 23);
  return path;
}

}  // namespace nv
