#include "platform/cfb/NameOrder.h"

#include "platform/cfb/CfbFormat.h"

namespace nv::cfb {

int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = SimpleUpper(a[i]);
    const char16_t y = SimpleUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxNameUnits) return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  }
  return true;
}

}  // namespace nv::cfb
