/*
 * Maps the name of a control word to a KwInfo: the word's meaning, the group that acts on it and,
 * for some words, a value such as a character or a font family. The first FindKeyword call builds
 * one hash table from the lists below, and later calls only read it. Lists whose words differ in a
 * value share one Kw, so the reader needs one case for them. Matching is exact and by case, and a
 * name in no list gives Kw::Ignore.
 */
#include "editor/rtf/RtfKeywords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

namespace {

// The words by their names, open-addressed under a cheap hash: the reader looks up every control
// word it reads. A word added twice keeps its first meaning.
class TKeywordTable {
 public:
  // Probes from the name's hash slot to the next free one, or to the slot that has the name
  // already, which stays as it is. So when two lists below hold the same word, the earlier list
  // decides. The slot keeps only a view of the name, which must outlive the table; the string
  // literals below do.
  void Add(std::string_view name, KwInfo info) {
    size_t i = Hash(name);
    while (!fSlots[i].name.empty() && fSlots[i].name != name) i = (i + 1) % kSlots;
    if (fSlots[i].name.empty()) fSlots[i] = {name, info};
  }

  // Follows the same path as Add. No entry is ever removed, so the first free slot on the way
  // proves that the name was not added.
  KwInfo Find(std::string_view name) const {
    for (size_t i = Hash(name);; i = (i + 1) % kSlots) {
      if (fSlots[i].name == name) return fSlots[i].info;
      if (fSlots[i].name.empty()) return KwInfo{Kw::Ignore};
    }
  }

 private:
  // Add and Find stop only at a match or a free slot, so the table must never fill up: with no
  // free slot left, the lookup of an unknown word would not end. Keep the room ample when adding
  // words.
  static constexpr size_t kSlots = 1024;  // a power of two, over three times the words

  static size_t Hash(std::string_view name) {  // FNV-1a
    uint32_t h = 2166136261u;
    // The cast makes a byte above 127 hash the same whether char is signed or not, and the product
    // wraps at 32 bits as FNV expects. "b" hashes to 0xE70C2DE5, whose remainder by 1024 is slot
    // 485.
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h % kSlots;
  }

  // An empty name marks a free slot, so no word may be added under an empty name.
  struct TSlot {
    std::string_view name;
    KwInfo info;
  };
  std::array<TSlot, kSlots> fSlots{};
};

// Built once, on the first call, even when several threads make it together; after that it is
// const and needs no lock.
const TKeywordTable& Table() {
  static const TKeywordTable table = [] {
    TKeywordTable t;
    // Words that need no value, by group. Several names may share a meaning: \striked is read as
    // \strike, \qd as \qj, and \page and \sect are both Kw::Break.
    const std::pair<KwGroup, std::vector<std::pair<std::string_view, Kw>>> grouped[] = {
        {KwGroup::Head,
         {{"ansi", Kw::Ansi},
          {"mac", Kw::Mac},
          {"pc", Kw::Pc},
          {"pca", Kw::Pca},
          {"ansicpg", Kw::Ansicpg},
          {"deff", Kw::Deff},
          {"fonttbl", Kw::Fonttbl},
          {"colortbl", Kw::Colortbl}}},
        {KwGroup::FontTable, {{"fcharset", Kw::Fcharset}, {"cpg", Kw::Cpg}, {"fprq", Kw::Fprq}}},
        {KwGroup::ColourTable, {{"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}}},
        {KwGroup::Text, {{"uc", Kw::Uc}, {"u", Kw::U}, {"upr", Kw::Upr}}},
        {KwGroup::None, {{"ud", Kw::Ud}, {"bin", Kw::Bin}}},
        {KwGroup::Character,
         {{"f", Kw::F},
          {"plain", Kw::Plain},
          {"fs", Kw::Fs},
          {"b", Kw::B},
          {"i", Kw::I},
          {"ulnone", Kw::Ulnone},
          {"strike", Kw::Strike},
          {"striked", Kw::Strike},
          {"cf", Kw::Cf},
          {"v", Kw::V},
          {"super", Kw::Super},
          {"sub", Kw::Sub},
          {"nosupersub", Kw::NoSuperSub},
          {"caps", Kw::Caps},
          {"scaps", Kw::Scaps},
          {"highlight", Kw::Highlight},
          {"cb", Kw::Background},
          {"chcbpat", Kw::Background},
          {"loch", Kw::Latin},
          {"hich", Kw::Latin},
          {"ltrch", Kw::Latin},
          {"dbch", Kw::Dbch},
          {"rtlch", Kw::Rtlch},
          {"af", Kw::Af},
          {"ab", Kw::Ab},
          {"ai", Kw::Ai},
          {"afs", Kw::Afs}}},
        {KwGroup::Paragraph,
         {{"pard", Kw::Pard},
          {"ql", Kw::Ql},
          {"qr", Kw::Qr},
          {"qc", Kw::Qc},
          {"qj", Kw::Qj},
          {"qd", Kw::Qj},
          {"li", Kw::Li},
          {"fi", Kw::Fi},
          {"par", Kw::Par},
          {"page", Kw::Break},
          {"sect", Kw::Break}}},
        {KwGroup::List,
         {{"pntext", Kw::Marker},
          {"listtext", Kw::Marker},
          {"pn", Kw::Pn},
          {"pnlvlblt", Kw::PnBullet},
          {"pnlvlbody", Kw::PnNumbered},
          {"pnlvl", Kw::PnNumbered},
          {"pnlvlcont", Kw::PnNone},
          {"ilvl", Kw::Ilvl},
          {"pntxtb", Kw::PnGlyph},
          {"pnf", Kw::Pnf}}},
        {KwGroup::Table,
         {{"cell", Kw::Cell},
          {"nestcell", Kw::NestCell},
          {"row", Kw::Row},
          {"intbl", Kw::Intbl},
          {"trowd", Kw::Trowd},
          {"cellx", Kw::Cellx}}},
        {KwGroup::Picture,
         {{"pict", Kw::Pict},
          {"picw", Kw::Picw},
          {"pich", Kw::Pich},
          {"picwgoal", Kw::Picwgoal},
          {"pichgoal", Kw::Pichgoal},
          {"picscalex", Kw::Picscalex},
          {"picscaley", Kw::Picscaley}}},
        {KwGroup::Field,
         {{"field", Kw::Field}, {"fldinst", Kw::Fldinst}, {"fldrslt", Kw::Fldrslt}}},
        {KwGroup::Destination, {{"shppict", Kw::Transparent}}},
    };
    for (const auto& [group, words] : grouped) {
      // The value stays 0 here; the lists that follow set it where their words need one.
      for (const auto& [name, kw] : words) t.Add(name, KwInfo{kw, group});
    }
    // Every kind of underline becomes plain Kw::Ul without a value, so double, dotted or wavy
    // lines cannot be told apart after the lookup.
    for (std::string_view name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                  "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                  "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
      t.Add(name, KwInfo{Kw::Ul, KwGroup::Character});
    }
    // The family travels as a number in KwInfo::value, and ApplyFontWord casts it back: \froman
    // gives Kw::Family with the value of TFontFamily::Roman.
    const std::pair<std::string_view, TFontFamily> families[] = {
        {"fnil", TFontFamily::Nil},       {"froman", TFontFamily::Roman},
        {"fswiss", TFontFamily::Swiss},   {"fmodern", TFontFamily::Modern},
        {"fscript", TFontFamily::Script}, {"fdecor", TFontFamily::Decor},
        {"ftech", TFontFamily::Tech},     {"fbidi", TFontFamily::Bidi},
    };
    for (const auto& [name, family] : families) {
      t.Add(name, KwInfo{Kw::Family, KwGroup::FontTable, static_cast<uint32_t>(family)});
    }
    // Only PNG and JPEG have a format of their own; the rest share TPictureFormat::Other, so a new
    // format needs its own enumerator to be told from them.
    const std::pair<std::string_view, TPictureFormat> pictures[] = {
        {"pngblip", TPictureFormat::Png},    {"jpegblip", TPictureFormat::Jpeg},
        {"emfblip", TPictureFormat::Other},  {"wmetafile", TPictureFormat::Other},
        {"macpict", TPictureFormat::Other},  {"pmmetafile", TPictureFormat::Other},
        {"dibitmap", TPictureFormat::Other}, {"wbitmap", TPictureFormat::Other},
    };
    for (const auto& [name, format] : pictures) {
      t.Add(name, KwInfo{Kw::PictFormat, KwGroup::Picture, static_cast<uint32_t>(format)});
    }
    const std::pair<std::string_view, TNumbering> numbering[] = {
        {"pndec", TNumbering::Decimal},       {"pnlcltr", TNumbering::LowerLetter},
        {"pnucltr", TNumbering::UpperLetter}, {"pnlcrm", TNumbering::LowerRoman},
        {"pnucrm", TNumbering::UpperRoman},
    };
    for (const auto& [name, style] : numbering) {
      t.Add(name, KwInfo{Kw::PnNumberStyle, KwGroup::List, static_cast<uint32_t>(style)});
    }
    // Destinations the pane cannot show that are kept where they stand.
    for (std::string_view name :
         {"header",    "headerl",   "headerr",    "headerf", "footer",    "footerl", "footerr",
          "footerf",   "footnote",  "annotation", "atnid",   "atnauthor", "atntime", "atnref",
          "atnparent", "atrfstart", "atrfend",    "shp",     "shpgrp",    "do",      "object",
          "xe",        "tc",        "txe",        "rxe",     "bkmkstart", "bkmkend"}) {
      // All these share one Kw and carry no value, so only the word itself tells a header from a
      // bookmark; TGroupState::keptKind holds it for that.
      t.Add(name, KwInfo{Kw::Kept, KwGroup::Destination});
    }
    // Characters that the program showing the page fills in: the mark of a footnote or a
    // comment, the page number, the date; kept where they stand.
    for (std::string_view name :
         {"chftn", "chatn", "chpgn", "chdate", "chdpl", "chdpa", "chtime", "sectnum"}) {
      t.Add(name, KwInfo{Kw::KeptChar, KwGroup::Destination});
    }
    // The value is the code point itself: \bullet gives Kw::Char with 0x2022. \line is U+2028, a
    // character inside the paragraph, whereas \par has its own Kw in the Paragraph group.
    const std::pair<std::string_view, char32_t> chars[] = {
        {"line", 0x2028},      {"tab", '\t'},       {"bullet", 0x2022},  {"endash", 0x2013},
        {"emdash", 0x2014},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"enspace", 0x2002}, {"emspace", 0x2003}, {"qmspace", 0x2005},
        {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    for (const auto& [name, cp] : chars)
      t.Add(name, KwInfo{Kw::Char, KwGroup::Text, static_cast<uint32_t>(cp)});
    // Destinations whose content is not page text.
    for (std::string_view name : {"stylesheet",
                                  "info",
                                  "filetbl",
                                  "revtbl",
                                  "listtable",
                                  "listoverridetable",
                                  "rsidtbl",
                                  "xmlnstbl",
                                  "pntxta",
                                  "nonshppict",
                                  "shprslt",
                                  "template",
                                  "private",
                                  "background",
                                  "pgdsctbl",
                                  "themedata",
                                  "colorschememapping",
                                  "datastore",
                                  "latentstyles",
                                  "generator",
                                  "docvar",
                                  "userprops",
                                  "ftnsep",
                                  "ftnsepc",
                                  "ftncn",
                                  "aftnsep",
                                  "aftnsepc",
                                  "aftncn",
                                  "listpicture",
                                  "pnseclvl",
                                  "nesttableprops",
                                  "nonesttables",
                                  "fldtype",
                                  "mmathPr",
                                  "keywords",
                                  "title",
                                  "subject",
                                  "author",
                                  "operator",
                                  "comment",
                                  "doccomm"}) {
      // A destination left out of this list would come back as Kw::Ignore, just like an unknown
      // formatting word. \nonshppict is skipped while \shppict above is read through, so a picture
      // written in both forms is taken from one of them.
      t.Add(name, KwInfo{Kw::SkipDest, KwGroup::Destination});
    }
    return t;
  }();
  return table;
}

}  // namespace

// The empty name stands for a free slot in the table, so it is answered here and never looked up.
KwInfo FindKeyword(std::string_view name) {
  return name.empty() ? KwInfo{Kw::Ignore} : Table().Find(name);
}

}  // namespace nv::rtf
