// Frees the open file of a reader or writer on every way out of a scope, errors included.
#pragma once

#include <memory>

#include "storage/structured/TStructuredStorage.h"

namespace nv {

class TStorageGuard {
 public:
  explicit TStorageGuard(std::unique_ptr<TStructuredStorage>& storage) : fStorage(storage) {}
  ~TStorageGuard() { fStorage.reset(); }
  TStorageGuard(const TStorageGuard&) = delete;
  TStorageGuard& operator=(const TStorageGuard&) = delete;

 private:
  std::unique_ptr<TStructuredStorage>& fStorage;
};

}  // namespace nv
