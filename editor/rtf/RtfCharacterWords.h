// The character properties that an RTF group saves and restores, what the character words do
// to them, and the format of the text they give.
#pragma once

#include <cstdint>

#include "editor/rtf/RichText.h"
#include "editor/rtf/RtfColourTable.h"
#include "editor/rtf/RtfFontTable.h"
#include "editor/rtf/RtfKeywords.h"
#include "editor/rtf/Script.h"

namespace nv::rtf {

inline constexpr int kDefaultSizeHalfPoints = 24;
inline constexpr int kMaxSizeHalfPoints = 3276;  // 1638 points, the rich-edit limit

// Associated character properties of one script (\af, \afs, \ab, \ai after \dbch or \rtlch);
// unset values follow the run's own.
struct TAssociated {
  int font = -1;
  int size = 0;
  int8_t bold = -1;
  int8_t italic = -1;
  bool Set() const { return font >= 0 || size > 0 || bold >= 0 || italic >= 0; }
};

struct TCharState {
  int font = -1;    // -1: the default font (\deff)
  int colour = -1;  // -1: automatic
  int size = kDefaultSizeHalfPoints;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;
  bool smallCaps = false;
  bool allCaps = false;
  TVerticalPosition vertical = TVerticalPosition::Baseline;
  int background = -1;              // -1: none
  TScript script = TScript::Latin;  // whose associated properties \af, \ab, ... set
  TAssociated eastAsian;
  TAssociated complex;

  // The associated properties of `of`; none for Latin, whose are the run's own (\f, \b, ...).
  const TAssociated* AssociatedOf(TScript of) const;
};

// Applies a word of KwGroup::Character with its parameter to `s` (\f as the run's font).
// Returns true when the format of the text that follows may have changed.
bool ApplyCharacterWord(TCharState& s, Kw kw, bool hasParam, int param);

// The format of text under `s`, set in `font` (none: the font table has no such font) and
// with `associated` taking the place of the run's own properties where it sets them. A font
// without a character set of its own has `documentCharset`.
TCharFormat CharFormatOf(const TCharState& s, const TAssociated* associated, const TFontEntry* font,
                         int documentCharset, const TRtfColourTable& colours);

}  // namespace nv::rtf
