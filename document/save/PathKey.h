// A short, stable name for a path of any bytes, for files kept on behalf of a document.
#pragma once

#include <string>
#include <string_view>

namespace nv {

// FNV-1a (64 bits) of `path`'s bytes, as 16 lower-case hexadecimal digits.
std::string PathKey(std::string_view path);

}  // namespace nv
