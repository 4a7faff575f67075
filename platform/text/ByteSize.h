// A size of a file as people read it.
#pragma once

#include <cstdint>
#include <string>

namespace nv::text {

// "812 bytes" below 10 KB, "94 KB" below 10 MB, else "37 MB"; rounded up.
std::string ByteSizeText(uint64_t bytes);

}  // namespace nv::text
