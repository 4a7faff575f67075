// The format's order of element names: shorter first, then code unit by code unit after
// simple (one-to-one) upper-casing. Names equal under this order are the same element.
#pragma once

#include <string>

namespace nv::cfb {

// Simple upper-case mapping of one UTF-16 code unit (surrogates map to themselves).
char16_t SimpleUpper(char16_t c);

// <0, 0 or >0 as `a` orders before, with or after `b`.
int CompareNames(const std::u16string& a, const std::u16string& b);

struct TNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return CompareNames(a, b) < 0;
  }
};

// A name that can be stored: 1 to 31 code units, none of them '/', '\\', ':', '!' or NUL.
bool IsValidName(const std::u16string& name);

}  // namespace nv::cfb
