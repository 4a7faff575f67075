#include "document/save/FileIdentity.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace nv {
namespace {

bool HashFile(fs::TFileSystem& files, const std::string& path, std::array<uint8_t, 32>* hash) {
  std::shared_ptr<cfb::TByteStore> store;
  if (Failed(files.OpenStore(path, cfb::TStoreMode::Peek, false, &store))) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return false;
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    if (Failed(store->ReadAt(offset, buffer.data(), buffer.size(), &got))) return false;
    if (got == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), got);
    offset += got;
  }
  unsigned int length = 0;
  return EVP_DigestFinal_ex(context.get(), hash->data(), &length) == 1 && length == hash->size();
}

}  // namespace

bool ReadFileIdentity(fs::TFileSystem& files, const std::string& path, TFileIdentity* identity) {
  *identity = {};
  fs::TFileInfo info;
  if (files.Stat(path, &info) != 0) return false;
  if (info.kind == fs::TFileKind::Missing) return true;
  identity->exists = true;
  identity->size = info.size;
  identity->modifiedNs = info.modifiedNs;
  return HashFile(files, path, &identity->hash);
}

bool ChangedElsewhere(fs::TFileSystem& files, const std::string& path, const TFileIdentity& known) {
  fs::TFileInfo info;
  if (files.Stat(path, &info) != 0) return true;
  const bool exists = info.kind != fs::TFileKind::Missing;
  if (exists != known.exists) return true;
  if (!exists) return false;
  if (info.size != known.size) return true;
  if (info.modifiedNs == known.modifiedNs) return false;
  std::array<uint8_t, 32> hash{};
  return !HashFile(files, path, &hash) || hash != known.hash;
}

}  // namespace nv
