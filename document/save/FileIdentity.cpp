/*
 * Takes a file's size and time first, feeds its bytes to SHA-256 in slices, then looks at size and
 * time again to learn whether the file changed under the reader. The failed and done flags steer
 * this: once either is set, no more is read. ChangedElsewhere goes from the cheap checks to the
 * costly one and hashes only when the sizes agree but the times differ.
 */
#include "document/save/FileIdentity.h"

#include <openssl/evp.h>

#include <vector>

namespace nv {

struct TFileIdentityReader::THash {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);
};

TFileIdentityReader::TFileIdentityReader(fs::TFileSystem& files, std::string path)
    : fFiles(files), fPath(std::move(path)) {
  fs::TFileInfo info;
  if (fFiles.Stat(fPath, &info) != 0) {
    fFailed = true;
    return;
  }
  if (info.kind == fs::TFileKind::Missing) {
    // A missing file is a result, not a failure: the store and hash stay null, and Step never
    // touches them.
    fDone = true;
    return;
  }
  fIdentity.exists = true;
  fIdentity.size = info.size;
  fIdentity.modifiedNs = info.modifiedNs;
  fHash = std::make_unique<THash>();
  fFailed = Failed(fFiles.OpenStore(fPath, cfb::TStoreMode::Peek, false, &fStore)) ||
            !fHash->context || EVP_DigestInit_ex(fHash->context.get(), EVP_sha256(), nullptr) != 1;
}

TFileIdentityReader::~TFileIdentityReader() = default;

bool TFileIdentityReader::Step(uint64_t bytes) {
  // The limit is checked between reads, so a slice is rounded up to whole buffers: 1500000 with
  // full reads takes two, 2097152 bytes.
  for (uint64_t read = 0; !fFailed && !fDone && read < bytes;) {
    size_t got = 0;
    if (Failed(fStore->ReadAt(fOffset, fHash->buffer.data(), fHash->buffer.size(), &got)) ||
        EVP_DigestUpdate(fHash->context.get(), fHash->buffer.data(), got) != 1) {
      fFailed = true;
    } else if (got == 0) {
      fDone = true;
    }
    fOffset += got;
    read += got;
  }
  return fFailed || fDone;
}

// On failure the identity is left at its defaults, which look like a missing file, so only the
// return value tells the two apart.
bool TFileIdentityReader::Finish(TFileIdentity* identity) {
  *identity = {};
  Step(UINT64_MAX);
  if (fFailed) return false;
  if (fIdentity.exists) {
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(fHash->context.get(), fIdentity.hash.data(), &length) != 1 ||
        length != fIdentity.hash.size())
      return false;
    fs::TFileInfo now;
    fIdentity.changedWhileHashed =
        fFiles.Stat(fPath, &now) != 0 || now.kind == fs::TFileKind::Missing ||
        now.size != fIdentity.size || now.modifiedNs != fIdentity.modifiedNs;
  }
  *identity = fIdentity;
  return true;
}

bool TFileIdentityReader::Unchanged() const {
  fs::TFileInfo now;
  if (fFailed || fFiles.Stat(fPath, &now) != 0) return false;
  if (now.kind == fs::TFileKind::Missing) return !fIdentity.exists;
  return fIdentity.exists && now.size == fIdentity.size && now.modifiedNs == fIdentity.modifiedNs;
}

bool ReadFileIdentity(fs::TFileSystem& files, const std::string& path, TFileIdentity* identity) {
  return TFileIdentityReader(files, path).Finish(identity);
}

bool ChangedElsewhere(fs::TFileSystem& files, const std::string& path, const TFileIdentity& known) {
  fs::TFileInfo info;
  if (files.Stat(path, &info) != 0) return true;
  const bool exists = info.kind != fs::TFileKind::Missing;
  if (exists != known.exists) return true;
  if (!exists) return false;
  // A hash taken during a change proves nothing, and another size means other bytes, so neither
  // case needs a read.
  if (known.changedWhileHashed || info.size != known.size) return true;
  if (info.modifiedNs == known.modifiedNs) return false;
  TFileIdentity now;
  return !ReadFileIdentity(files, path, &now) || now.changedWhileHashed || now.hash != known.hash;
}

}  // namespace nv
