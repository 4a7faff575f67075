/*
 * Decides whether an element name can be stored, checking its length first and then its code
 * units.
 */
#include "platform/cfb/NameOrder.h"

#include "platform/cfb/CfbFormat.h"

namespace nv::cfb {

bool IsValidName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxNameUnits) return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  }
  return true;
}

}  // namespace nv::cfb
