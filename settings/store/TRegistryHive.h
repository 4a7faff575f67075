// The keys of the current user with their values, held in memory, and their text form.
//
// Key paths are relative to HKEY_CURRENT_USER, components separated by a backslash
// ("SOFTWARE\Tarrowby\Norvane"). Key and value names compare without regard to ASCII letter
// case and keep the spelling under which they were created, as the registry does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// REG_DWORD, REG_SZ, and any other type that a hand-edited file names (kept as written).
enum class TRegType { Dword, Sz, Other };

struct TRegValue {
  TRegType Type = TRegType::Sz;
  int32_t Integer = 0;  // Dword
  std::string Text;     // Sz: the text's bytes; Other: the data as written after "="
  bool operator==(const TRegValue&) const = default;
};

// A key path is valid when it is not empty and its components are neither empty nor hold a
// control character.
bool IsValidKeyPath(std::string_view path);

// Orders names by their ASCII-folded spelling.
struct TRegNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class TRegistryHive {
 public:
  struct TKey {
    std::string Name;  // the full path as first spelled
    std::map<std::string, TRegValue, TRegNameLess> Values;
    bool operator==(const TKey&) const = default;
  };

  bool KeyExists(std::string_view path) const;
  // Creates the key and every missing key above it. False for a path that is not valid.
  bool CreateKey(std::string_view path);
  // Deletes the key with every key below it. False when it did not exist.
  bool DeleteKey(std::string_view path);
  // Names of the keys directly below `path`, in name order.
  std::vector<std::string> SubKeys(std::string_view path) const;

  // The value, or none when the key or the value is absent.
  const TRegValue* Find(std::string_view path, std::string_view name) const;
  // Stores the value, creating the key when it is missing. False for a path that is not valid.
  bool Set(std::string_view path, std::string_view name, TRegValue value);
  bool DeleteValue(std::string_view path, std::string_view name);

  const std::map<std::string, TKey, TRegNameLess>& Keys() const { return fKeys; }
  bool operator==(const TRegistryHive&) const = default;

  // The text form: a comment, then per key a line "[HKEY_CURRENT_USER\path]" followed by
  // one line per value, "name"=dword:<decimal> or "name"="text" (escapes \\ \" \t \n \r
  // \xNN), or "name"=<type>:<data> for another type.
  std::string Serialize() const;

  // Reads the text form. Lines that cannot be read (and the values of a key whose header
  // cannot be read) are skipped and counted in `skipped`; everything else is kept.
  static TRegistryHive Parse(std::string_view text, int* skipped = nullptr);

 private:
  std::map<std::string, TKey, TRegNameLess> fKeys;
};

}  // namespace nv
