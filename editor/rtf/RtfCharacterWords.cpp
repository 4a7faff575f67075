/*
 * Keeps the character state of RTF text up to date and turns it into a run's format.
 * ApplyCharacterWord tries the on/off words first, then the words with a value, and hands the rest
 * to the associated properties of the script last named. CharFormatOf later lays one such set over
 * the run's own properties and looks up the colours. Nothing is resolved before that, so the state
 * holds only table indices and numbers.
 */
#include "editor/rtf/RtfCharacterWords.h"

#include <algorithm>

namespace nv::rtf {

namespace {

bool On(bool hasParam, int param) { return !hasParam || param != 0; }

// The flag that a toggle word (\b, \i, \ul, ...) turns on or, with 0, off; none for others.
bool* ToggleOf(TCharState& s, Kw kw) {
  switch (kw) {
    case Kw::B:
      return &s.bold;
    case Kw::I:
      return &s.italic;
    case Kw::Ul:
      return &s.underline;
    case Kw::Strike:
      return &s.strike;
    case Kw::V:
      return &s.hidden;
    case Kw::Caps:
      return &s.allCaps;
    case Kw::Scaps:
      return &s.smallCaps;
    default:
      return nullptr;
  }
}

// \af, \ab, \ai, \afs: the associated properties of the script that \dbch or \rtlch named.
bool SetAssociated(TCharState& s, Kw kw, bool hasParam, int param) {
  TAssociated* a = s.script == TScript::EastAsian ? &s.eastAsian
                   : s.script == TScript::Complex ? &s.complex
                                                  : nullptr;
  if (!a) return false;  // the Latin ones are the run's own (\f, \b, \i, \fs)
  switch (kw) {
    case Kw::Af:
      a->font = std::max(param, 0);
      break;
    case Kw::Ab:
      a->bold = On(hasParam, param);
      break;
    case Kw::Ai:
      a->italic = On(hasParam, param);
      break;
    default:
      // 0 means unset, so \afs0 falls back to the run's own size. As the default branch, this also
      // takes any word without a case in ApplyCharacterWord; a new character word needs its own
      // case there.
      a->size = hasParam && param > 0 ? std::min(param, kMaxSizeHalfPoints) : 0;
      break;
  }
  return true;
}

// \plain: the default character properties, in the script last named.
void ResetToPlain(TCharState& s) {
  const TScript script = s.script;
  // The fresh state also unsets both associated sets, so the script has to be saved first and put
  // back.
  s = TCharState{};
  s.script = script;
}

// The words that name the script whose associated properties follow; they change no format.
bool SetScript(TCharState& s, Kw kw) {
  s.script = kw == Kw::Dbch    ? TScript::EastAsian
             : kw == Kw::Rtlch ? TScript::Complex
                               : TScript::Latin;
  return false;
}

}  // namespace

const TAssociated* TCharState::AssociatedOf(TScript of) const {
  if (of == TScript::EastAsian) return &eastAsian;
  if (of == TScript::Complex) return &complex;
  return nullptr;
}

bool ApplyCharacterWord(TCharState& s, Kw kw, bool hasParam, int param) {
  if (bool* toggle = ToggleOf(s, kw)) {
    *toggle = On(hasParam, param);
    return true;
  }
  switch (kw) {
    case Kw::F:
      s.font = std::max(param, 0);
      break;
    case Kw::Plain:
      ResetToPlain(s);
      break;
    case Kw::Fs:
      if (!hasParam) {
        s.size = kDefaultSizeHalfPoints;
      } else if (param > 0) {
        s.size = std::min(param, kMaxSizeHalfPoints);
      }
      break;
    case Kw::Ulnone:
      s.underline = false;
      break;
    case Kw::Cf:
      s.colour = std::max(param, 0);
      break;
    case Kw::Super:
    case Kw::Sub:
      s.vertical = !On(hasParam, param) ? TVerticalPosition::Baseline
                   : kw == Kw::Super    ? TVerticalPosition::Superscript
                                        : TVerticalPosition::Subscript;
      break;
    case Kw::NoSuperSub:
      s.vertical = TVerticalPosition::Baseline;
      break;
    case Kw::Highlight:
    case Kw::Background:
      // Index 0 means no background here, whereas \cf0 stays 0 and is looked up in the colour
      // table.
      s.background = param > 0 ? param : -1;
      break;
    case Kw::Latin:
    case Kw::Dbch:
    case Kw::Rtlch:
      return SetScript(s, kw);
    default:  // \af, \ab, \ai, \afs
      return SetAssociated(s, kw, hasParam, param);
  }
  return true;
}

// Does not read associated->font: the caller has to pass the entry that belongs to it as `font`.
TCharFormat CharFormatOf(const TCharState& s, const TAssociated* associated, const TFontEntry* font,
                         int documentCharset, const TRtfColourTable& colours) {
  const TAssociated none;
  const TAssociated& a = associated ? *associated : none;
  TCharFormat f;
  if (font) {
    f.fontName = font->name;
    f.fontFamily = font->family;
    f.fontPitch = font->pitch;
    f.charset =
        font->charset >= 0 && font->charset != kDefaultCharset ? font->charset : documentCharset;
  }
  f.sizeHalfPoints = a.size > 0 ? a.size : s.size;
  // -1 is unset and 0 is an explicit off. With \b \ab0 the associated 0 wins and the text is not
  // bold; without \ab the run's bold holds.
  f.bold = a.bold >= 0 ? a.bold != 0 : s.bold;
  f.italic = a.italic >= 0 ? a.italic != 0 : s.italic;
  f.underline = s.underline;
  f.strikeOut = s.strike;
  if (s.colour >= 0) f.colour = colours.At(s.colour);
  if (s.background >= 0) f.background = colours.At(s.background);
  f.vertical = s.vertical;
  f.smallCaps = s.smallCaps;
  f.allCaps = s.allCaps;
  f.hidden = s.hidden;
  return f;
}

}  // namespace nv::rtf
