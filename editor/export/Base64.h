// Base64 (RFC 4648) of bytes, for pictures in data URIs.
#pragma once

#include <string>
#include <string_view>

namespace nv::exporting {

void AppendBase64(std::string& out, std::string_view bytes);

}  // namespace nv::exporting
