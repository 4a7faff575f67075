/*
 * Collects font entries one at a time: StartEntry opens one, ApplyFontWord fills it and Commit
 * files it under its number, so Find does not see an entry that is still open.
 */
#include "editor/rtf/RtfFontTable.h"

#include <algorithm>
#include <utility>

#include "editor/rtf/CodePage.h"

namespace nv::rtf {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

void ApplyFontWord(TFontEntry& font, Kw kw, uint32_t value, int param) {
  switch (kw) {
    case Kw::Fcharset:
      font.charset = std::clamp(param, 0, 255);
      break;
    case Kw::Cpg:
      font.codePage = std::max(param, 0);
      break;
    case Kw::Family:
      font.family = static_cast<TFontFamily>(value);
      break;
    case Kw::Fprq:
      font.pitch = static_cast<TFontPitch>(std::clamp(param, 0, 2));
      break;
    default:
      break;
  }
}

void TRtfFontTable::StartEntry(int number) {
  Commit();
  fNumber = number;
  fEntry = {};
  fPending = true;
}

void TRtfFontTable::Commit() {
  if (!fPending) return;
  fPending = false;
  // The trimmed view points into fEntry.name, so it is copied to a new string before the
  // assignment.
  fEntry.name = std::string(Trim(fEntry.name));
  // A number defined twice keeps its later entry.
  fFonts[fNumber] = std::move(fEntry);
  fEntry = {};
}

const TFontEntry* TRtfFontTable::Find(int number) const {
  const auto it = fFonts.find(number);
  return it == fFonts.end() ? nullptr : &it->second;
}

// \cpg goes before the character set, and that before the document: \cpg1250 with \fcharset204
// gives 1250. Character set 0 counts as given.
int TRtfFontTable::CodePageOf(const TFontEntry& font, int documentCodePage) {
  if (font.codePage > 0) return font.codePage;
  if (font.charset >= 0) return CodePageOfCharset(font.charset, documentCodePage);
  return documentCodePage;
}

}  // namespace nv::rtf
