// The published initial values of Blowfish: the fractional hexadecimal digits of pi.
#pragma once

#include <cstdint>

namespace nv::blowfish {

extern const uint32_t kInitialPArray[18];
extern const uint32_t kInitialSBoxes[4][256];

}  // namespace nv::blowfish
