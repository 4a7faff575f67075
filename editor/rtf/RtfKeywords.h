// The control words that the RTF reader acts on, with what each one means to it.
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::rtf {

// The words by the group of the reader that acts on them (KwGroup).
enum class Kw : uint8_t {
  Ignore,
  Ud,
  Bin,
  // Head
  Ansi,
  Mac,
  Pc,
  Pca,
  Ansicpg,
  Deff,
  Fonttbl,
  Colortbl,
  // FontTable
  Fcharset,
  Cpg,
  Family,
  Fprq,
  // ColourTable
  Red,
  Green,
  Blue,
  // Text
  Uc,
  U,
  Upr,
  Char,
  // Character
  F,
  Plain,
  Fs,
  B,
  I,
  Ul,
  Ulnone,
  Strike,
  Cf,
  V,
  Super,
  Sub,
  NoSuperSub,
  Caps,
  Scaps,
  Highlight,
  Background,
  Latin,  // \loch, \hich, \ltrch: the associated properties that follow are the Latin ones
  Dbch,
  Rtlch,
  Af,
  Ab,
  Ai,
  Afs,
  // Paragraph
  Pard,
  Ql,
  Qr,
  Qc,
  Qj,
  Li,
  Fi,
  Par,
  Break,
  // List
  Marker,
  Pn,
  PnBullet,
  PnNumbered,
  PnNone,
  Ilvl,
  PnNumberStyle,
  PnGlyph,
  Pnf,
  // Table
  Intbl,
  Trowd,
  Cellx,
  Cell,
  NestCell,
  Row,
  // Picture
  Pict,
  PictFormat,
  Picw,
  Pich,
  Picwgoal,
  Pichgoal,
  Picscalex,
  Picscaley,
  // Field
  Field,
  Fldinst,
  Fldrslt,
  // Destination
  SkipDest,
  Kept,         // a destination kept byte for byte
  KeptChar,     // a character that the program writing it fills in (\chftn, \chpgn), kept
  Transparent,  // a destination whose content is read as if it were not there (\shppict)
};

// The part of the reader that acts on a word.
enum class KwGroup : uint8_t {
  None,         // read and ignored
  Head,         // the document's code page, default font and tables
  FontTable,    // an entry of the font table
  ColourTable,  // an entry of the colour table
  Text,         // characters and their Unicode form
  Character,    // character formatting
  Paragraph,    // paragraph formatting and ends
  List,         // list markers, levels and \pn groups
  Table,        // table rows and cells
  Picture,      // a picture and its size
  Field,        // fields, their instruction and result
  Destination,  // groups skipped, kept byte for byte or read through
};

struct KwInfo {
  Kw kw = Kw::Ignore;
  KwGroup group = KwGroup::None;
  uint32_t value = 0;  // the character of Kw::Char, the family of Kw::Family, ...
};

// What `name` means to the reader; Kw::Ignore for a word it does not act on.
KwInfo FindKeyword(std::string_view name);

}  // namespace nv::rtf
