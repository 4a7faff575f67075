#include "editor/rtf/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/rtf/CodePage.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr size_t kMaxDepth = 256;
constexpr int kMaxSizeHalfPoints = 3276;  // 1638 points, the rich-edit limit
constexpr int kMaxIndent = 31680;         // 22 inches
constexpr int kMaxUnicodeSkip = 255;
constexpr int kDefaultSize = 24;
constexpr char32_t kReplacement = 0xFFFD;

enum class Dest : uint8_t { Text, Skip, FontTable, ColourTable, Marker, Numbering };

// What \pn says about the paragraphs that follow it.
enum class PnKind : uint8_t { None, Bullet, Numbered };

// The properties that an RTF group saves and restores.
struct State {
  Dest dest = Dest::Text;
  int font = -1;    // -1: the default font (\deff)
  int colour = -1;  // -1: automatic
  int size = kDefaultSize;
  int uc = 1;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;
  bool upr = false;
  int uprChildren = 0;
  PnKind pn = PnKind::None;
  TParagraphFormat para;  // its bullet flag is decided when the paragraph ends
};

struct FontEntry {
  std::string name;
  TFontFamily family = TFontFamily::Nil;
  TFontPitch pitch = TFontPitch::Default;
  int charset = -1;  // -1: none given
  int codePage = 0;  // \cpg, 0: none given
};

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

const std::unordered_map<std::string_view, KwInfo>& Keywords() {
  static const std::unordered_map<std::string_view, KwInfo> table = [] {
    std::unordered_map<std::string_view, KwInfo> t;
    const std::pair<std::string_view, Kw> plain[] = {
        {"ansi", Kw::Ansi},
        {"mac", Kw::Mac},
        {"pc", Kw::Pc},
        {"pca", Kw::Pca},
        {"ansicpg", Kw::Ansicpg},
        {"deff", Kw::Deff},
        {"uc", Kw::Uc},
        {"u", Kw::U},
        {"upr", Kw::Upr},
        {"ud", Kw::Ud},
        {"bin", Kw::Bin},
        {"fonttbl", Kw::Fonttbl},
        {"colortbl", Kw::Colortbl},
        {"pntext", Kw::Marker},
        {"listtext", Kw::Marker},
        {"pn", Kw::Pn},
        {"f", Kw::F},
        {"fcharset", Kw::Fcharset},
        {"cpg", Kw::Cpg},
        {"fprq", Kw::Fprq},
        {"red", Kw::Red},
        {"green", Kw::Green},
        {"blue", Kw::Blue},
        {"plain", Kw::Plain},
        {"fs", Kw::Fs},
        {"b", Kw::B},
        {"i", Kw::I},
        {"ulnone", Kw::Ulnone},
        {"strike", Kw::Strike},
        {"striked", Kw::Strike},
        {"cf", Kw::Cf},
        {"v", Kw::V},
        {"pard", Kw::Pard},
        {"ql", Kw::Ql},
        {"qr", Kw::Qr},
        {"qc", Kw::Qc},
        {"qj", Kw::Qj},
        {"qd", Kw::Qj},
        {"li", Kw::Li},
        {"fi", Kw::Fi},
        {"pnlvlblt", Kw::PnBullet},
        {"pnlvlbody", Kw::PnNumbered},
        {"pnlvl", Kw::PnNumbered},
        {"pnlvlcont", Kw::PnNone},
        {"par", Kw::Par},
        {"page", Kw::Break},
        {"sect", Kw::Break},
        {"cell", Kw::Cell},
        {"nestcell", Kw::Cell},
        {"row", Kw::Break},
    };
    for (const auto& [name, kw] : plain) t.emplace(name, KwInfo{kw});
    for (std::string_view name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                  "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                  "ulthldash", "ululdbwave", "ulw", "ulwave"}) {
      t.emplace(name, KwInfo{Kw::Ul});
    }
    const std::pair<std::string_view, TFontFamily> families[] = {
        {"fnil", TFontFamily::Nil},       {"froman", TFontFamily::Roman},
        {"fswiss", TFontFamily::Swiss},   {"fmodern", TFontFamily::Modern},
        {"fscript", TFontFamily::Script}, {"fdecor", TFontFamily::Decor},
        {"ftech", TFontFamily::Tech},     {"fbidi", TFontFamily::Bidi},
    };
    for (const auto& [name, family] : families) {
      t.emplace(name, KwInfo{Kw::Family, static_cast<uint32_t>(family)});
    }
    const std::pair<std::string_view, char32_t> chars[] = {
        {"line", 0x2028},      {"tab", '\t'},       {"bullet", 0x2022},  {"endash", 0x2013},
        {"emdash", 0x2014},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"enspace", 0x2002}, {"emspace", 0x2003}, {"qmspace", 0x2005},
        {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    for (const auto& [name, cp] : chars)
      t.emplace(name, KwInfo{Kw::Char, static_cast<uint32_t>(cp)});
    // Destinations whose content is not page text.
    for (std::string_view name : {"stylesheet",
                                  "info",
                                  "pict",
                                  "header",
                                  "headerl",
                                  "headerr",
                                  "headerf",
                                  "footer",
                                  "footerl",
                                  "footerr",
                                  "footerf",
                                  "footnote",
                                  "fldinst",
                                  "filetbl",
                                  "revtbl",
                                  "listtable",
                                  "listoverridetable",
                                  "rsidtbl",
                                  "xmlnstbl",
                                  "pntxta",
                                  "pntxtb",
                                  "nonshppict",
                                  "shprslt",
                                  "do",
                                  "xe",
                                  "tc",
                                  "txe",
                                  "rxe",
                                  "annotation",
                                  "atnid",
                                  "atnauthor",
                                  "atntime",
                                  "atnref",
                                  "template",
                                  "private",
                                  "background",
                                  "objdata",
                                  "objclass",
                                  "pgdsctbl",
                                  "themedata",
                                  "colorschememapping",
                                  "datastore",
                                  "latentstyles",
                                  "generator",
                                  "bkmkstart",
                                  "bkmkend",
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
      t.emplace(name, KwInfo{Kw::SkipDest});
    }
    return t;
  }();
  return table;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ClampIndent(int value) { return std::clamp(value, -kMaxIndent, kMaxIndent); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Decoded text with CR, LF, CR LF and U+2029 as the one line break of a run, U+2028.
std::string LineBreaksUnified(std::string_view utf8) {
  constexpr std::string_view kParagraphSeparator = "\u2029";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += kLineBreak;
    } else if (utf8.substr(i, 3) == kParagraphSeparator) {
      out += kLineBreak;
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// A \pntext or \listtext marker that is one bullet-like character, not a number or a letter.
bool IsBulletMarker(const std::vector<TRun>& marker) {
  bool symbolFont = false;
  std::string text;
  for (const TRun& run : marker) {
    for (size_t pos = 0; pos < run.text.size();) {
      const char32_t cp = text::DecodeUtf8(run.text, pos);
      if (cp == '\t' || cp == ' ' || cp == 0xA0) continue;
      text::AppendUtf8(text, cp);
      if (run.format.charset == kSymbolCharset) symbolFont = true;
    }
  }
  if (text.empty()) return false;
  size_t pos = 0;
  const char32_t cp = text::DecodeUtf8(text, pos);
  if (pos != text.size()) return false;  // more than one character: a number such as "1."
  if (symbolFont) return true;
  const bool asciiAlnum =
      (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  return !asciiAlnum || cp == 'o';
}

class Reader {
 public:
  explicit Reader(std::string_view input) : fIn(input) {}

  TRichText Run() {
    fStack.reserve(32);
    while (fPos < fIn.size() && !fDone) {
      const char c = fIn[fPos];
      switch (c) {
        case '{':
          ++fPos;
          OpenGroup();
          break;
        case '}':
          ++fPos;
          CloseGroup();
          break;
        case '\\':
          ++fPos;
          Control();
          break;
        case '\r':
        case '\n':
          ++fPos;
          break;
        default:
          Literal();
          break;
      }
    }
    if (!fDone && !fStack.empty()) {  // input ended inside open groups
      FlushBytes(false);
      fFinal = fStack.back();
    }
    if (!fPara.runs.empty() || !fMarker.empty()) EndParagraph(fFinal);
    return std::move(fDoc);
  }

 private:
  // ---- groups

  void OpenGroup() {
    FlushBytes(false);
    fSkip = 0;
    fStar = false;
    if (fStack.size() >= kMaxDepth) {
      ++fOverflow;
      return;
    }
    State child = fStack.empty() ? State{} : fStack.back();
    child.upr = false;
    child.uprChildren = 0;
    if (!fStack.empty() && fStack.back().upr && ++fStack.back().uprChildren == 1) {
      child.dest = Dest::Skip;  // the 8-bit twin of the \ud group that follows
    }
    fStack.push_back(std::move(child));
  }

  void CloseGroup() {
    FlushBytes(false);
    fSkip = 0;
    fStar = false;
    if (fOverflow > 0) {
      --fOverflow;
      return;
    }
    if (fStack.empty()) {
      fDone = true;
      return;
    }
    if (fStack.back().dest == Dest::FontTable) CommitFont();
    if (fStack.size() == 1) {
      fFinal = fStack.back();
      fDone = true;
    }
    fStack.pop_back();
    fDirty = true;
  }

  // ---- tokens

  void Control() {
    if (fPos >= fIn.size()) return;
    const char c = fIn[fPos];
    if (!IsAsciiLetter(c)) {
      ++fPos;
      Symbol(c);
      return;
    }
    const size_t start = fPos;
    while (fPos < fIn.size() && IsAsciiLetter(fIn[fPos])) ++fPos;
    const std::string_view name = fIn.substr(start, fPos - start);
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    if (fPos + 1 < fIn.size() && fIn[fPos] == '-' && IsDigit(fIn[fPos + 1])) {
      negative = true;
      ++fPos;
    }
    while (fPos < fIn.size() && IsDigit(fIn[fPos])) {
      hasParam = true;
      if (value < (int64_t{1} << 40)) value = value * 10 + (fIn[fPos] - '0');
      ++fPos;
    }
    if (negative) value = -value;
    if (fPos < fIn.size() && fIn[fPos] == ' ') ++fPos;
    const int param = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    Word(name, hasParam, param);
  }

  void Word(std::string_view name, bool hasParam, int param) {
    const auto& table = Keywords();
    const auto it = table.find(name);
    const KwInfo info = it == table.end() ? KwInfo{Kw::Ignore} : it->second;
    if (info.kw == Kw::Bin) SkipBinary(param);
    if (fStack.empty()) return;
    State& s = fStack.back();
    if (fStar) {
      fStar = false;
      if (s.dest == Dest::Skip) return;
      if (info.kw == Kw::Pn) {
        s.dest = Dest::Numbering;
      } else if (info.kw != Kw::Ud) {
        s.dest = Dest::Skip;
      }
      FlushBytes(false);
      return;
    }
    if (s.dest == Dest::Skip) return;
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    FlushBytes(false);
    switch (info.kw) {
      case Kw::Ignore:
      case Kw::Bin:
      case Kw::Ud:
        break;
      case Kw::Ansi:
        fDocCodePage = 1252;
        break;
      case Kw::Mac:
        fDocCodePage = 10000;
        break;
      case Kw::Pc:
        fDocCodePage = 437;
        break;
      case Kw::Pca:
        fDocCodePage = 850;
        break;
      case Kw::Ansicpg:
        if (param > 0) fDocCodePage = param;
        break;
      case Kw::Deff:
        fDeff = std::max(param, 0);
        break;
      case Kw::Uc:
        s.uc = std::clamp(param, 0, kMaxUnicodeSkip);
        break;
      case Kw::U:
        Unicode(param);
        fSkip = s.uc;
        break;
      case Kw::Upr:
        s.upr = true;
        s.uprChildren = 0;
        break;
      case Kw::Fonttbl:
        s.dest = Dest::FontTable;
        fFontPending = false;
        break;
      case Kw::Colortbl:
        s.dest = Dest::ColourTable;
        fColours.clear();
        fColourGiven = false;
        fColour = {};
        break;
      case Kw::SkipDest:
        s.dest = Dest::Skip;
        break;
      case Kw::Marker:
        if (s.dest == Dest::Text) {
          s.dest = Dest::Marker;
          fDirty = true;
        }
        break;
      case Kw::Pn:
        s.dest = Dest::Numbering;
        break;
      case Kw::F:
        if (s.dest == Dest::FontTable) {
          CommitFont();
          fFontNumber = std::max(param, 0);
          fFont = {};
          fFontPending = true;
        } else {
          s.font = std::max(param, 0);
          fDirty = true;
        }
        break;
      case Kw::Fcharset:
        if (s.dest == Dest::FontTable) fFont.charset = std::clamp(param, 0, 255);
        break;
      case Kw::Cpg:
        if (s.dest == Dest::FontTable) fFont.codePage = std::max(param, 0);
        break;
      case Kw::Family:
        if (s.dest == Dest::FontTable) fFont.family = static_cast<TFontFamily>(info.value);
        break;
      case Kw::Fprq:
        if (s.dest == Dest::FontTable)
          fFont.pitch = static_cast<TFontPitch>(std::clamp(param, 0, 2));
        break;
      case Kw::Red:
      case Kw::Green:
      case Kw::Blue:
        if (s.dest == Dest::ColourTable) {
          const auto v = static_cast<uint8_t>(std::clamp(param, 0, 255));
          (info.kw == Kw::Red     ? fColour.red
           : info.kw == Kw::Green ? fColour.green
                                  : fColour.blue) = v;
          fColourGiven = true;
        }
        break;
      case Kw::Plain:
        s.font = -1;
        s.colour = -1;
        s.size = kDefaultSize;
        s.bold = s.italic = s.underline = s.strike = s.hidden = false;
        fDirty = true;
        break;
      case Kw::Fs:
        if (!hasParam) {
          s.size = kDefaultSize;
        } else if (param > 0) {
          s.size = std::min(param, kMaxSizeHalfPoints);
        }
        fDirty = true;
        break;
      case Kw::B:
        s.bold = !hasParam || param != 0;
        fDirty = true;
        break;
      case Kw::I:
        s.italic = !hasParam || param != 0;
        fDirty = true;
        break;
      case Kw::Ul:
        s.underline = !hasParam || param != 0;
        fDirty = true;
        break;
      case Kw::Ulnone:
        s.underline = false;
        fDirty = true;
        break;
      case Kw::Strike:
        s.strike = !hasParam || param != 0;
        fDirty = true;
        break;
      case Kw::V:
        s.hidden = !hasParam || param != 0;
        break;
      case Kw::Cf:
        s.colour = std::max(param, 0);
        fDirty = true;
        break;
      case Kw::Pard:
        s.para = {};
        s.pn = PnKind::None;
        break;
      case Kw::Ql:
        s.para.alignment = TAlignment::Left;
        break;
      case Kw::Qr:
        s.para.alignment = TAlignment::Right;
        break;
      case Kw::Qc:
        s.para.alignment = TAlignment::Centre;
        break;
      case Kw::Qj:
        s.para.alignment = TAlignment::Justify;
        break;
      case Kw::Li:
        s.para.leftIndent = ClampIndent(param);
        break;
      case Kw::Fi:
        s.para.firstLineIndent = ClampIndent(param);
        break;
      case Kw::PnBullet:
      case Kw::PnNumbered:
      case Kw::PnNone:
        // \pn describes the paragraph outside its own group.
        if (s.dest == Dest::Numbering && fOverflow == 0 && fStack.size() >= 2) {
          fStack[fStack.size() - 2].pn = info.kw == Kw::PnBullet     ? PnKind::Bullet
                                         : info.kw == Kw::PnNumbered ? PnKind::Numbered
                                                                     : PnKind::None;
        }
        break;
      case Kw::Par:
        if (s.dest == Dest::Text) EndParagraph(s);
        break;
      case Kw::Break:
        if (s.dest == Dest::Text && (!fPara.runs.empty() || !fMarker.empty())) EndParagraph(s);
        fCellTab = false;  // a row's last cell has no tab after it
        break;
      case Kw::Cell:
        if (s.dest == Dest::Text) {
          if (fCellTab) {  // the tab of an empty cell before this one
            fCellTab = false;
            Emit("\t");
          }
          fCellTab = true;
        }
        break;

      case Kw::Char:
        EmitCodePoint(info.value);
        break;
    }
  }

  void Symbol(char c) {
    if (c == '\'') {
      if (fPos + 2 > fIn.size() || !IsHex(fIn[fPos]) || !IsHex(fIn[fPos + 1])) return;
      const auto byte = static_cast<char>(HexValue(fIn[fPos]) * 16 + HexValue(fIn[fPos + 1]));
      fPos += 2;
      if (fStack.empty() || fStack.back().dest == Dest::Skip) return;
      if (fSkip > 0) {
        --fSkip;
        return;
      }
      AddByte(byte);
      return;
    }
    if (fStack.empty() || fStack.back().dest == Dest::Skip) return;
    if (c == '*') {
      fStar = true;
      return;
    }
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    if ((c == '\\' || c == '{' || c == '}') && !fBytes.empty()) {
      FlushBytes(true);
      if (!fBytes.empty()) {  // an escaped trail byte of a double-byte character
        fBytes += c;
        FlushBytes(false);
        return;
      }
    }
    FlushBytes(false);
    switch (c) {
      case '\\':
        EmitAscii('\\');
        break;
      case '{':
        EmitAscii('{');
        break;
      case '}':
        EmitAscii('}');
        break;
      case '~':
        EmitCodePoint(0xA0);
        break;
      case '-':
        EmitCodePoint(0xAD);
        break;
      case '_':
        EmitCodePoint(0x2011);
        break;
      case '\t':
        EmitCodePoint('\t');
        break;
      case '\r':
      case '\n':
        if (fStack.back().dest == Dest::Text) EndParagraph(fStack.back());
        break;
      default:
        break;
    }
  }

  void Literal() {
    fStar = false;
    const size_t n = fIn.size();
    if (fStack.empty() || fStack.back().dest == Dest::Skip) {
      while (fPos < n && fIn[fPos] != '\\' && fIn[fPos] != '{' && fIn[fPos] != '}') ++fPos;
      return;
    }
    const char c = fIn[fPos++];
    const auto b = static_cast<unsigned char>(c);
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    if (b >= 0x80) {
      AddByte(c);
      return;
    }
    if (!fBytes.empty()) {
      FlushBytes(true);
      if (!fBytes.empty()) {  // a double-byte lead byte: a printable byte may be its trail
        if (b >= 0x40 && b < 0x7F) {
          fBytes += c;
          FlushBytes(false);
          return;
        }
        FlushBytes(false);
      }
    }
    if (b < 0x20) {
      if (c == '\t') EmitAscii('\t');
      return;
    }
    const Dest dest = fStack.back().dest;
    if (dest == Dest::Text || dest == Dest::Marker) {
      // A run of plain characters goes out in one piece.
      size_t end = fPos;
      while (end < n) {
        const auto e = static_cast<unsigned char>(fIn[end]);
        if (e < 0x20 || e >= 0x80 || e == '\\' || e == '{' || e == '}') break;
        ++end;
      }
      Emit(fIn.substr(fPos - 1, end - fPos + 1));
      fPos = end;
      return;
    }
    if (dest == Dest::FontTable) {
      if (c == ';') {
        CommitFont();
      } else if (fFontPending) {
        fFont.name += c;
      }
    } else if (dest == Dest::ColourTable && c == ';') {
      fColours.push_back(fColourGiven ? std::optional<TColour>(fColour) : std::nullopt);
      fColour = {};
      fColourGiven = false;
    }
  }

  void SkipBinary(int count) {
    if (count > 0) fPos += std::min(static_cast<size_t>(count), fIn.size() - fPos);
  }

  // ---- text

  int CodePageOf(const FontEntry& font) const {
    if (font.codePage > 0) return font.codePage;
    if (font.charset >= 0) return CodePageOfCharset(font.charset, fDocCodePage);
    return fDocCodePage;
  }

  const FontEntry* CurrentFont() const {
    const State& s = fStack.back();
    const auto it = fFonts.find(s.font >= 0 ? s.font : fDeff);
    return it == fFonts.end() ? nullptr : &it->second;
  }

  int CurrentCodePage() const {
    if (fStack.back().dest == Dest::FontTable)
      return fFontPending ? CodePageOf(fFont) : fDocCodePage;
    const FontEntry* font = CurrentFont();
    return font ? CodePageOf(*font) : fDocCodePage;
  }

  void AddByte(char byte) {
    if (fBytes.empty()) fBytesCodePage = CurrentCodePage();
    fBytes += byte;
  }

  // Decodes the bytes gathered from \'hh and 8-bit characters. With `keepIncomplete`, a
  // trailing lead byte stays for the trail byte that may follow as a plain character.
  void FlushBytes(bool keepIncomplete) {
    if (fBytes.empty()) return;
    fScratch.clear();
    const size_t rest = fDecoder.Decode(fBytesCodePage, fBytes, fScratch);
    if (rest > 0 && !keepIncomplete) text::AppendUtf8(fScratch, kReplacement);
    if (rest > 0 && keepIncomplete) {
      fBytes.erase(0, fBytes.size() - rest);
    } else {
      fBytes.clear();
    }
    if (fScratch.find_first_of("\r\n\xE2") != std::string::npos)
      fScratch = LineBreaksUnified(fScratch);
    Emit(fScratch);
  }

  void Unicode(int value) {
    char32_t cp = value < 0 ? static_cast<char32_t>(value + 65536) : static_cast<char32_t>(value);
    if (value < -32768 || value > 0xFFFF) cp = kReplacement;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (fHighSurrogate != 0) {
        fHighSurrogate = 0;
        EmitCodePoint(kReplacement);
      }
      fHighSurrogate = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (fHighSurrogate == 0) {
        EmitCodePoint(kReplacement);
        return;
      }
      cp = 0x10000 + ((fHighSurrogate - 0xD800) << 10) + (cp - 0xDC00);
      fHighSurrogate = 0;
    }
    if (cp == '\r' || cp == '\n' || cp == 0x2029) cp = 0x2028;
    // Symbol fonts' characters as Word and LibreOffice write them, in the private-use area.
    // A font's own name is not text in that font.
    if (cp >= 0xF020 && cp <= 0xF0FF && !fStack.empty() && fStack.back().dest != Dest::FontTable) {
      const FontEntry* font = CurrentFont();
      if (font && font->charset == kSymbolCharset)
        cp = text::Cp1252ToUnicode(static_cast<unsigned char>(cp));
    }
    EmitCodePoint(cp);
  }

  void EmitAscii(char c) { Emit(std::string_view(&c, 1)); }

  void EmitCodePoint(char32_t cp) {
    std::string utf8;  // short enough to stay in place
    text::AppendUtf8(utf8, cp);
    Emit(utf8);
  }

  void Emit(std::string_view utf8) {
    if (utf8.empty() || fStack.empty()) return;
    if (fHighSurrogate != 0) {
      fHighSurrogate = 0;
      EmitCodePoint(kReplacement);
    }
    const State& s = fStack.back();
    switch (s.dest) {
      case Dest::Text:
        if (s.hidden) return;
        if (fCellTab) {
          fCellTab = false;
          Append(fPara.runs, "\t");
        }
        Append(fPara.runs, utf8);
        break;
      case Dest::Marker:
        Append(fMarker, utf8);
        break;
      case Dest::FontTable:
        if (fFontPending) fFont.name.append(utf8);
        break;
      default:
        break;
    }
  }

  void Append(std::vector<TRun>& runs, std::string_view utf8) {
    if (fDirty || fLastRuns != &runs || runs.empty()) {
      TCharFormat format = CurrentFormat();
      if (runs.empty() || !(runs.back().format == format))
        runs.push_back(TRun{{}, std::move(format)});
      fDirty = false;
      fLastRuns = &runs;
    }
    runs.back().text.append(utf8);
  }

  TCharFormat CurrentFormat() const {
    const State& s = fStack.back();
    TCharFormat f;
    if (const FontEntry* font = CurrentFont()) {
      f.fontName = font->name;
      f.fontFamily = font->family;
      f.fontPitch = font->pitch;
      f.charset = font->charset >= 0 ? font->charset : kDefaultCharset;
    }
    f.sizeHalfPoints = s.size;
    f.bold = s.bold;
    f.italic = s.italic;
    f.underline = s.underline;
    f.strikeOut = s.strike;
    if (s.colour >= 0 && static_cast<size_t>(s.colour) < fColours.size())
      f.colour = fColours[s.colour];
    return f;
  }

  void CommitFont() {
    if (!fFontPending) return;
    fFontPending = false;
    fFont.name = std::string(Trim(fFont.name));
    fFonts[fFontNumber] = std::move(fFont);
    fFont = {};
  }

  void EndParagraph(const State& s) {
    fHighSurrogate = 0;
    fCellTab = false;
    fPara.format = s.para;
    bool bullet = false;
    if (s.pn == PnKind::Bullet) {
      bullet = true;
    } else if (s.pn == PnKind::None) {
      bullet = IsBulletMarker(fMarker);
    }
    fPara.format.bullet = bullet;
    if (!bullet && !fMarker.empty()) {
      fPara.runs.insert(fPara.runs.begin(), std::make_move_iterator(fMarker.begin()),
                        std::make_move_iterator(fMarker.end()));
    }
    fDoc.paragraphs.push_back(std::move(fPara));
    fPara = {};
    fMarker.clear();
    fDirty = true;
  }

  std::string_view fIn;
  size_t fPos = 0;
  bool fDone = false;
  std::vector<State> fStack;
  size_t fOverflow = 0;  // groups opened beyond kMaxDepth
  State fFinal;          // the outermost group's state when it closed
  bool fStar = false;    // \* seen: the group is an optional destination
  int fSkip = 0;         // fallback characters of \u still to skip

  int fDocCodePage = 1252;
  int fDeff = 0;
  std::unordered_map<int, FontEntry> fFonts;
  FontEntry fFont;  // the font table entry being read
  int fFontNumber = 0;
  bool fFontPending = false;
  std::vector<std::optional<TColour>> fColours;
  TColour fColour;
  bool fColourGiven = false;

  TCodePageDecoder fDecoder;
  std::string fBytes;  // undecoded \'hh and 8-bit bytes
  int fBytesCodePage = 1252;
  std::string fScratch;
  char32_t fHighSurrogate = 0;
  bool fCellTab = false;  // a \cell whose tab goes out before the next text of its row

  TRichText fDoc;
  TParagraph fPara;
  std::vector<TRun> fMarker;  // the \pntext or \listtext of the paragraph
  const std::vector<TRun>* fLastRuns = nullptr;
  bool fDirty = true;  // the character format may differ from the last run's
};

}  // namespace

bool IsRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

std::optional<TRichText> ReadRtf(std::string_view bytes) {
  if (!IsRtf(bytes)) return std::nullopt;
  return Reader(bytes).Run();
}

TRichText ReadPlainText(std::string_view bytes) {
  constexpr std::string_view kParagraphSeparator = "\u2029";
  const std::string utf8 = text::AnsiToUtf8(bytes);
  TRichText doc;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = start;
    size_t next = utf8.size();
    for (; end < utf8.size(); ++end) {
      const char c = utf8[end];
      if (c == '\n') {
        next = end + 1;
        break;
      }
      if (c == '\r') {
        next = end + 1 < utf8.size() && utf8[end + 1] == '\n' ? end + 2 : end + 1;
        break;
      }
      if (c == '\xE2' && utf8.compare(end, 3, kParagraphSeparator) == 0) {
        next = end + 3;
        break;
      }
    }
    TParagraph para;
    if (end > start) para.runs.push_back(TRun{utf8.substr(start, end - start), {}});
    doc.paragraphs.push_back(std::move(para));
    start = next;
  }
  return doc;
}

TRichText ReadPage(std::string_view bytes) {
  if (auto doc = ReadRtf(bytes)) return std::move(*doc);
  return ReadPlainText(bytes);
}

}  // namespace nv::rtf
