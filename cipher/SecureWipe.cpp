#include "cipher/SecureWipe.h"

#include <string.h>

namespace nv {

void SecureWipe(void* data, size_t size) {
  if (data != nullptr && size != 0) explicit_bzero(data, size);
}

void SecureWipe(std::string& s) {
  // Growing to the capacity reuses the buffer, so every byte it ever held is overwritten.
  s.resize(s.capacity());
  SecureWipe(s.data(), s.size());
  s.clear();
}

}  // namespace nv
