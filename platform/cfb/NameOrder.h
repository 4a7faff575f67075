// The format's order of element names: shorter first, then code unit by code unit after
// simple (one-to-one) upper-casing. Names equal under this order are the same element.
#pragma once

#include <string>
#include <string_view>

namespace nv::cfb {

// Simple upper-case mapping of one UTF-16 code unit (surrogates map to themselves).
char16_t SimpleUpper(char16_t c);

// SimpleUpper with the ASCII case inline: names are nearly always ASCII.
inline char16_t UpperForOrder(char16_t c) {
  if (c >= 0x80) return SimpleUpper(c);
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// <0, 0 or >0 as `a` orders before, with or after `b`.
inline int CompareNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const char16_t x = UpperForOrder(a[i]);
    const char16_t y = UpperForOrder(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct TNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return CompareNames(a, b) < 0;
  }
};

// A name that can be stored: 1 to 31 code units, none of them '/', '\\', ':', '!' or NUL.
bool IsValidName(const std::u16string& name);

}  // namespace nv::cfb
