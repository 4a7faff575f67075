// The registry of the current user, kept in the settings file: the keys and values with the
// registry's reading rules, and changes that reach the file together, crash-safely.
//
// Reading never fails outward: a file that is missing starts empty; a damaged, truncated or
// hand-edited one gives what can be read, with one line of warning on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/store/TRegistryHive.h"
#include "settings/store/TSettingsFile.h"

namespace nv {

class TRegistryStore {
 public:
  // Reads `file` (the default settings file when none is given).
  explicit TRegistryStore(std::unique_ptr<TSettingsFile> file = nullptr);

  // The warning printed when the file was read, or empty when it read cleanly.
  const std::string& Warning() const { return fWarning; }

  bool KeyExists(std::string_view key) const { return fHive.KeyExists(key); }
  std::vector<std::string> SubKeys(std::string_view key) const { return fHive.SubKeys(key); }
  // Fails (none) when the value is absent or is not an integer.
  std::optional<int32_t> ReadInteger(std::string_view key, std::string_view name) const;
  // An absent value (or key) reads as the empty text; fails (none) only when the value
  // exists with a type other than text.
  std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;

  // Changes, seen at once by the reads and written to the file by Commit. Each is false
  // only for a key path that is not valid.
  bool CreateKey(std::string_view key);
  bool DeleteKey(std::string_view key);
  bool WriteInteger(std::string_view key, std::string_view name, int32_t value);
  bool WriteString(std::string_view key, std::string_view name, std::string_view value);

  // Writes the changes made since the last Commit over what the file holds now (so that
  // another instance's values that this one did not change are kept). On failure the file
  // is unchanged, `error` says why, and the changes stay pending.
  bool Commit(std::string* error);

 private:
  struct TChange {
    enum Kind { Create, Delete, Set } What;
    std::string Key, Name;
    TRegValue Value;
  };
  static void Apply(TRegistryHive& hive, const TChange& change);
  bool Record(TChange change);
  // The file's content as a hive; `damaged` tells whether some of it could not be read.
  TRegistryHive ReadFile(std::string* warning, std::string* bytes, bool* damaged);

  std::unique_ptr<TSettingsFile> fFile;
  TRegistryHive fHive;
  std::vector<TChange> fPending;
  std::string fWarning;
};

}  // namespace nv
