// The control words that the RTF reader acts on, with what each one means to it.
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::rtf {

enum class Kw : uint8_t {
  Ignore,
  Ansi,
  Mac,
  Pc,
  Pca,
  Ansicpg,
  Deff,
  Uc,
  U,
  Upr,
  Ud,
  Bin,
  Fonttbl,
  Colortbl,
  SkipDest,
  Marker,
  Pn,
  F,
  Fcharset,
  Cpg,
  Family,
  Fprq,
  Red,
  Green,
  Blue,
  Plain,
  Fs,
  B,
  I,
  Ul,
  Ulnone,
  Strike,
  Cf,
  V,
  Pard,
  Ql,
  Qr,
  Qc,
  Qj,
  Li,
  Fi,
  PnBullet,
  PnNumbered,
  PnNone,
  Par,
  Break,
  Cell,
  Char,
  Super,
  Sub,
  NoSuperSub,
  Caps,
  Scaps,
  Highlight,
  Background,
  Field,
  Fldinst,
  Fldrslt,
  Pict,
  PictFormat,
  Picw,
  Pich,
  Picwgoal,
  Pichgoal,
  Picscalex,
  Picscaley,
  Transparent,  // a destination whose content is read as if it were not there (\shppict)
  Kept,         // a destination kept byte for byte
  Intbl,
  Trowd,
  Cellx,
  Row,
  NestCell,
  Ilvl,
  PnNumberStyle,
  PnGlyph,
  Pnf,
  Latin,  // \loch, \hich, \ltrch: the associated properties that follow are the Latin ones
  Dbch,
  Rtlch,
  Af,
  Ab,
  Ai,
  Afs,
};

struct KwInfo {
  Kw kw;
  uint32_t value = 0;  // the character of Kw::Char, the family of Kw::Family, ...
};

// What `name` means to the reader; Kw::Ignore for a word it does not act on.
KwInfo FindKeyword(std::string_view name);

}  // namespace nv::rtf
