#include "document/layout/TValueCursor.h"

namespace nv {

TValueCursor::TRead TValueCursor::Integer(int32_t& value) {
  if (Left() < 4) {
    fAt = fBytes.size();
    return TRead::End;
  }
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(fBytes[fAt + i]);
  value = static_cast<int32_t>(u);
  fAt += 4;
  return TRead::Ok;
}

TValueCursor::TRead TValueCursor::SkipText(size_t& offset, size_t& size) {
  int32_t count = 0;
  if (Integer(count) != TRead::Ok) return TRead::End;
  if (count < 0) return TRead::Negative;
  offset = fAt;
  size = static_cast<size_t>(count) <= Left() ? static_cast<size_t>(count) : Left();
  fAt += size;
  return size == static_cast<size_t>(count) ? TRead::Ok : TRead::Short;
}

TValueCursor::TRead TValueCursor::Text(std::string& text) {
  size_t offset = 0;
  size_t size = 0;
  const TRead read = SkipText(offset, size);
  text.assign(fBytes.substr(offset, size));
  return read;
}

void AppendInteger(std::string& out, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((u >> shift) & 0xFF);
}

void AppendText(std::string& out, std::string_view text) {
  AppendInteger(out, static_cast<int32_t>(text.size()));
  out.append(text);
}

}  // namespace nv
