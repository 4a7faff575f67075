// A settings file held in memory, shared with the test, that can be told to fail.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "settings/store/TSettingsFile.h"

namespace nv::testing {

struct TMemoryFileState {
  std::optional<std::string> Bytes;  // none: no file
  std::optional<std::string> Damaged;
  bool FailReplace = false;
  int Replaces = 0;
};

class TMemorySettingsFile final : public TSettingsFile {
 public:
  explicit TMemorySettingsFile(std::shared_ptr<TMemoryFileState> state)
      : fState(std::move(state)) {}
  std::optional<std::string> Read(std::string*) override { return fState->Bytes; }
  bool Replace(std::string_view bytes, std::string* error) override {
    if (fState->FailReplace) {
      *error = "no space left on the device";
      return false;
    }
    fState->Bytes = std::string(bytes);
    ++fState->Replaces;
    return true;
  }
  void KeepDamaged(std::string_view bytes) override { fState->Damaged = std::string(bytes); }
  std::string Name() const override { return "memory"; }

 private:
  std::shared_ptr<TMemoryFileState> fState;
};

}  // namespace nv::testing
