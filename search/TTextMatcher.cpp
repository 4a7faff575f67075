/*
 * Finds the places of one pattern in UTF-8 text and gives them as byte offsets of that text. The
 * pattern is folded once, when the matcher is built; a case-blind search folds the text too, looks
 * for the bytes there and maps each hit back to the source. A case-exact search compares the bytes
 * as they are. In both, the whole-word test is made on the source text.
 */
#include "search/TTextMatcher.h"

#include <string.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace nv::search {

namespace {

// The code point that ends just before `end` of UTF-8 `text`; -1 for none or a stray byte.
int32_t CodePointBefore(std::string_view text, size_t end) {
  if (end == 0) return -1;
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    --start;
  int32_t cp = -1;
  size_t pos = start;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), pos, end, cp);
  // Decoding must end exactly at `end`: for "a" followed by a stray 0x80 it starts at the "a",
  // stops one byte short and gives -1.
  return pos == end ? cp : -1;
}

int32_t CodePointAt(std::string_view text, size_t start) {
  if (start >= text.size()) return -1;
  int32_t cp = -1;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), start, text.size(), cp);
  return cp;
}

// Calls `found(at)` for every place of `needle` in `haystack`; `found` returns where the next
// search starts (past `at`).
template <typename F>
void ForEachPlace(std::string_view haystack, std::string_view needle, F&& found) {
  size_t from = 0;
  while (from + needle.size() <= haystack.size()) {
    const void* hit =
        memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    if (!hit) return;
    from = found(static_cast<size_t>(static_cast<const char*>(hit) - haystack.data()));
  }
}

}  // namespace

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Counts lead bytes only. One from 0xF0 up begins a four-byte character, which is a surrogate
    // pair in UTF-16, so a two-byte and a four-byte character give 1 + 2 = 3.
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool IsWordCharacter(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  const auto cp = static_cast<UChar32>(c);
  if (c == 0x200C || c == 0x200D) return true;
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  return (U_GET_GC_MASK(cp) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

TTextMatcher::TTextMatcher(std::string_view pattern, TMatchOptions options)
    : fOptions(options), fNeedle(options.matchCase ? std::string(pattern) : FoldCase(pattern)) {}

bool TTextMatcher::IsWholeWord(std::string_view text, size_t start, size_t end) const {
  const int32_t before = CodePointBefore(text, start);
  const int32_t after = CodePointAt(text, end);
  return !(before >= 0 && IsWordCharacter(static_cast<char32_t>(before))) &&
         !(after >= 0 && IsWordCharacter(static_cast<char32_t>(after)));
}

std::vector<TTextMatch> TTextMatcher::FindAll(std::string_view text) const {
  TFoldedText scratch;
  return FindAll(text, scratch);
}

std::vector<TTextMatch> TTextMatcher::FindAll(std::string_view text, TFoldedText& scratch) const {
  std::vector<TTextMatch> matches;
  // An empty needle would be found at every offset, so it is turned away before the search.
  if (fNeedle.empty()) return matches;
  if (fOptions.matchCase) {
    ForEachPlace(text, fNeedle, [&](size_t at) {
      const size_t end = at + fNeedle.size();
      // Goes on one byte later and not at `end`, since a good match may overlap the rejected one.
      if (fOptions.wholeWord && !IsWholeWord(text, at, end)) return at + 1;
      matches.push_back({at, fNeedle.size()});
      return end;
    });
    return matches;
  }
  scratch.Assign(text);
  ForEachPlace(scratch.Text(), fNeedle, [&](size_t at) {
    const size_t end = at + fNeedle.size();
    // "s" in "Maß" is looked for in "mass": the hit at 2 ends and the hit at 3 starts inside the
    // folding of "ß", so both are dropped.
    if (!scratch.IsBoundary(at) || !scratch.IsBoundary(end)) return at + 1;
    const size_t start = scratch.SourceOffset(at);
    const size_t sourceEnd = scratch.SourceOffset(end);
    if (fOptions.wholeWord && !IsWholeWord(text, start, sourceEnd)) return at + 1;
    matches.push_back({start, sourceEnd - start});
    return end;
  });
  return matches;
}

}  // namespace nv::search
