/*
 * Appends the two stored values to a string, a text's count going through the integer encoder.
 */
#include "document/layout/TValueCursor.h"

namespace nv {

void AppendInteger(std::string& out, int32_t value) {
  // -2 comes out as FE FF FF FF.
  const auto u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((u >> shift) & 0xFF);
}

void AppendText(std::string& out, std::string_view text) {
  AppendInteger(out, static_cast<int32_t>(text.size()));
  out.append(text);
}

}  // namespace nv
