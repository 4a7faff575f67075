// The font table of an RTF document (\fonttbl) as the reader gathers it: each font number
// with its face, family, pitch, character set and code page.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/rtf/RichText.h"
#include "editor/rtf/RtfKeywords.h"

namespace nv::rtf {

struct TFontEntry {
  std::string name;  // UTF-8, trimmed of blanks
  TFontFamily family = TFontFamily::Nil;
  TFontPitch pitch = TFontPitch::Default;
  int charset = -1;  // -1: none given
  int codePage = 0;  // \cpg, 0: none given
};

// Applies a word of KwGroup::FontTable (\fcharset, \cpg, a family, \fprq) to `font`.
void ApplyFontWord(TFontEntry& font, Kw kw, uint32_t value, int param);

class TRtfFontTable {
 public:
  // Starts (or restarts) reading the table: no entry is open.
  void Begin() { fPending = false; }

  // Opens the entry of font `number`, closing the one before it.
  void StartEntry(int number);

  // The open entry, to be filled; none when no \f opened one.
  TFontEntry* Pending() { return fPending ? &fEntry : nullptr; }
  const TFontEntry* Pending() const { return fPending ? &fEntry : nullptr; }

  // Closes the open entry (at its ';' or the end of its group) and keeps it.
  void Commit();

  // The font of `number`; none when the table has no such font.
  const TFontEntry* Find(int number) const;

  // The code page that the bytes of `font` are in, in a document of `documentCodePage`.
  static int CodePageOf(const TFontEntry& font, int documentCodePage);

 private:
  std::unordered_map<int, TFontEntry> fFonts;
  TFontEntry fEntry;  // the entry being read
  int fNumber = 0;
  bool fPending = false;
};

}  // namespace nv::rtf
