#include "document/layout/StreamBytes.h"

#include <algorithm>

namespace nv::layout {

HRESULT ReadWholeStream(const StoragePtr& parent, std::string_view name, std::string& bytes) {
  bytes.clear();
  StreamPtr stream;
  STATSTG stat;
  HRESULT hr =
      parent->OpenStream(Utf8ToUtf16(std::string(name)), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
  if (Succeeded(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr)) return hr;
  // The engine checked every chain against the file's size when it opened the file.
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
  return got == static_cast<size_t>(stat.size) ? S_OK : hr;
}

}  // namespace nv::layout
