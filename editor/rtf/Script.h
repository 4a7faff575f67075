// The writing systems whose characters RTF gives associated properties (\dbch, \rtlch).
#pragma once

#include <cstdint>
#include <optional>

namespace nv::rtf {

enum class TScript : uint8_t { Latin, EastAsian, Complex };

// The script of `cp`; none for the characters common to all scripts (ASCII blanks, digits and
// punctuation, and other controls).
inline std::optional<TScript> ScriptOf(char32_t cp) {
  if (cp < 0x80) {
    const bool letter = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    return letter ? std::optional(TScript::Latin) : std::nullopt;
  }
  if (cp < 0x0590) return TScript::Latin;
  if (cp < 0x0900 || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF))
    return TScript::Complex;  // Hebrew, Arabic, Syriac, Thaana and their presentation forms
  if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
      (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || cp >= 0x20000)
    return TScript::EastAsian;
  return TScript::Latin;
}

}  // namespace nv::rtf
