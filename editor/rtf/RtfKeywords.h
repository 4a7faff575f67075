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
};

struct KwInfo {
  Kw kw;
  uint32_t value = 0;  // the character of Kw::Char, the family of Kw::Family
};

// What `name` means to the reader; Kw::Ignore for a word it does not act on.
KwInfo FindKeyword(std::string_view name);

}  // namespace nv::rtf
