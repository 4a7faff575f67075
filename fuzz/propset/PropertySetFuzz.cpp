// Loads outside bytes as a property set, enumerates it, and checks that saving what was
// loaded and loading that again gives the same entries.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "storage/propset/TPropertySet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nv::TMemoryStream input(std::vector<uint8_t>(data, data + size));
  nv::TPropertySet set({}, {});
  if (!set.LoadFromStream(&input)) {
    if (set.Count() != 0) std::abort();
    return 0;
  }
  size_t handed = 0;
  set.EnumProperties(0, [&](uint32_t, uint32_t, int32_t, const nv::TPropertyValue&) { ++handed; });
  if (handed > set.Properties().size()) std::abort();

  nv::TMemoryStream saved;
  if (!set.SaveToStream(&saved)) std::abort();
  nv::TPropertySet again({}, {});
  if (!again.LoadFromStream(&saved)) std::abort();
  if (again.FormatID() != set.FormatID() || again.ClassID() != set.ClassID()) std::abort();
  if (again.Count() != set.Count()) std::abort();
  for (int i = 0; i < set.Count(); ++i) {
    const auto& a = set.Properties()[i];
    const auto& b = again.Properties()[i];
    if (a.VarType != b.VarType || a.PropID != b.PropID || a.Data != b.Data) std::abort();
  }
  return 0;
}
