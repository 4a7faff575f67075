// UTF-8 and UTF-16, for the element names of compound files. Both directions decode with the
// one UTF-8 decoder of AnsiText.h, so malformed input follows its rule.
#pragma once

#include <string>
#include <string_view>

namespace nv::text {

// A byte that does not begin a well-formed UTF-8 sequence stands for its Windows-1252
// character, as everywhere else in the text rule.
std::u16string Utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace nv::text
