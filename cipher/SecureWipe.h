// Wiping of secrets (keys, key schedules, pass phrases) that the compiler may not optimise away.
#pragma once

#include <cstddef>
#include <string>

namespace nv {

// Overwrites `size` bytes at `data` with zeros.
void SecureWipe(void* data, size_t size);

// Overwrites the whole buffer of `s` (its capacity, not only its size) and empties it.
void SecureWipe(std::string& s);

}  // namespace nv
