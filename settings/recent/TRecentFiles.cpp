/*
 * Keeps a short list of paths without duplicates, where two paths are the same entry if their
 * case-folded code points agree. Add, Remove and Load all go through Find for that comparison,
 * while the list keeps the spelling it was given. Load and Save exchange the list with one key of
 * the store, and the caller passes both.
 */
#include "settings/recent/TRecentFiles.h"

#include <algorithm>

#include "platform/text/AnsiText.h"
#include "settings/store/TRegistryStore.h"

namespace nv {
namespace {

// Simple lower-case mapping of the capital letters of Latin-1, Latin Extended-A, Greek and
// Cyrillic; every other code point is its own.
char32_t FoldCase(char32_t c) {
  // These capitals lie 0x20 below their small letters, as A (0x41) and a (0x61). 0xD7 is the
  // multiplication sign and 0x3A2 is unassigned, so both are left out.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) {
    return c + 0x20;
  }
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  // Here capital and small letter are neighbours. The capital is even in these ranges (0x104 to
  // 0x105) and odd in the next ones (0x141 to 0x142).
  const bool pairedLatin = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  if (pairedLatin && c % 2 == 0) return c + 1;
  const bool oddPairedLatin = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if (oddPairedLatin && c % 2 == 1) return c + 1;
  return c;
}

std::u32string Folded(std::string_view path) {
  std::u32string out;
  // Text that is not UTF-8 is read as Windows-1252. Both ways end in code points, so the byte C9
  // and the UTF-8 pair C3 89 match as the same letter.
  if (!text::IsValidUtf8(path)) {
    for (const char c : path) out += FoldCase(text::Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
  }
  for (size_t pos = 0; pos < path.size();) out += FoldCase(text::DecodeUtf8(path, pos));
  return out;
}

}  // namespace

bool SamePathIgnoringCase(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

std::vector<std::string>::iterator TRecentFiles::Find(std::string_view path) {
  return std::find_if(fPaths.begin(), fPaths.end(), [&](const std::string& listed) {
    return SamePathIgnoringCase(listed, path);
  });
}

void TRecentFiles::Add(std::string_view path) {
  if (const auto listed = Find(path); listed != fPaths.end()) fPaths.erase(listed);
  fPaths.emplace_back(path);
  if (fPaths.size() > kCapacity) fPaths.erase(fPaths.begin());
}

bool TRecentFiles::Remove(std::string_view path) {
  const auto listed = Find(path);
  if (listed == fPaths.end()) return false;
  fPaths.erase(listed);
  return true;
}

std::string TRecentFiles::Caption(size_t index, std::string_view path) {
  const char accelerator = index < 9 ? static_cast<char>('1' + index) : 'A';
  return std::string{'&', accelerator, '\t'} + std::string(path);
}

void TRecentFiles::Load(const TRegistryStore& store, std::string_view key) {
  fPaths.clear();
  // Runs from 9 down to 0; the test comes before the decrement, so the unsigned index never wraps
  // inside the body.
  for (size_t index = kCapacity; index-- > 0;) {
    const auto path = store.ReadString(key, ItemName(index)).value_or(std::string());
    if (path.empty()) continue;
    // Of two matching paths the one with the lower number wins, in spelling and place, as it is
    // read later.
    if (const auto listed = Find(path); listed != fPaths.end()) fPaths.erase(listed);
    fPaths.insert(fPaths.begin(), path);
  }
}

bool TRecentFiles::Save(TRegistryStore& store, std::string_view key) const {
  if (!store.DeleteKey(key)) return false;
  for (size_t index = 0; index < fPaths.size(); ++index) {
    if (!store.WriteString(key, ItemName(index), fPaths[index])) return false;
  }
  return true;
}

}  // namespace nv
