// The STGM mode rules that the element objects and the entry points share.
#pragma once

#include <cstdint>

#include "platform/cfb/HResult.h"

namespace nv::cfb {

// STG_E_INVALIDFLAG for a mode the engine does not support; an element (`element`) must be
// opened STGM_SHARE_EXCLUSIVE.
inline HRESULT CheckMode(uint32_t mode, bool element) {
  const uint32_t access = mode & 3;
  const uint32_t share = mode & 0x70;
  if (access == 3) return STG_E_INVALIDFLAG;
  if (share > STGM_SHARE_DENY_NONE) return STG_E_INVALIDFLAG;
  constexpr uint32_t known = 3 | 0x70 | STGM_CREATE;
  if ((mode & ~known) != 0) return STG_E_INVALIDFLAG;  // transacted, convert, priority, ...
  if (element && share != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  return S_OK;
}

inline bool CanWrite(uint32_t mode) {
  return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}
inline bool CanRead(uint32_t mode) {
  return (mode & 3) == STGM_READ || (mode & 3) == STGM_READWRITE;
}

}  // namespace nv::cfb
