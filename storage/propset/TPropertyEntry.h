// One typed value of a property-set section, with the variant type numbers the codec knows.
#pragma once

#include <cstdint>
#include <vector>

namespace nv {

// Variant type numbers (the VT_ numbering of OLE property sets).
enum : uint32_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_FILETIME = 64,
  VT_BLOB = 65,
  VT_BLOB_OBJECT = 70,
  VT_CF = 71,
  VT_CLSID = 72,
};

// The value bytes are exactly what follows the type in the stream, before any padding:
// 4 bytes for VT_I2, VT_I4 and VT_BOOL, count and text for VT_BSTR and VT_LPSTR, 8 for
// VT_FILETIME, 16 for VT_CLSID, and the stored bytes of any other type kept by a load.
struct TPropertyEntry {
  uint32_t VarType = VT_EMPTY;
  std::vector<uint8_t> Data;
  uint32_t PropID = 0;

  uint32_t DataSize() const { return static_cast<uint32_t>(Data.size()); }
};

}  // namespace nv
