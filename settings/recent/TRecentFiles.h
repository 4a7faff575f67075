// The recent-files list of the File menu: up to ten full document paths in menu order,
// the oldest first, stored as the values Item_0, Item_1, ... of one registry key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nv {

class TRegistryStore;

// True when the paths are equal without regard to the letter case of Latin, Greek and
// Cyrillic letters.
bool SamePathIgnoringCase(std::string_view a, std::string_view b);

class TRecentFiles {
 public:
  static constexpr size_t kCapacity = 10;

  const std::vector<std::string>& Paths() const { return fPaths; }
  bool Empty() const { return fPaths.empty(); }

  // Appends `path`. A listed path that matches it without regard to case is moved to the end
  // instead and takes the spelling given (on a file system that tells cases apart, the one
  // just opened). When an eleventh path arrives the first is dropped.
  void Add(std::string_view path);
  // Removes the path that matches `path` without regard to case; false when none did.
  bool Remove(std::string_view path);
  void Clear() { fPaths.clear(); }

  // The menu caption of entry `index` (from 0): "&1" to "&9", "&A" for the tenth, a tab
  // and the path.
  static std::string Caption(size_t index, std::string_view path);

  // Replaces the list with the values Item_9 down to Item_0 of `key`, each non-empty text
  // put at the front (a listed path is moved there instead). Absent values and an absent
  // key read as empty, so the stored order is kept and gaps close up.
  void Load(const TRegistryStore& store, std::string_view key);
  // Deletes `key` with everything below it, then writes Item_0 for the first path, counting
  // up; an empty list leaves no key. False when a value could not be written.
  bool Save(TRegistryStore& store, std::string_view key) const;

  // The value name of entry `index`.
  static std::string ItemName(size_t index) { return "Item_" + std::to_string(index); }

 private:
  std::vector<std::string>::iterator Find(std::string_view path);

  std::vector<std::string> fPaths;
};

}  // namespace nv
