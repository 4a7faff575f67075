// Reads outside bytes as a settings file, and checks that writing what was read and reading
// that again gives the same keys and values with nothing skipped.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/store/TRegistryHive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int skipped = 0;
  const nv::TRegistryHive hive = nv::TRegistryHive::Parse(text, &skipped);
  if (skipped < 0) std::abort();
  int again = -1;
  if (!(nv::TRegistryHive::Parse(hive.Serialize(), &again) == hive) || again != 0) std::abort();
  return 0;
}
