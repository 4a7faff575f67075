#include "editor/rtf/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/rtf/CodePage.h"
#include "editor/rtf/RtfColourTable.h"
#include "editor/rtf/RtfFontTable.h"
#include "editor/rtf/RtfKeywords.h"
#include "editor/rtf/RtfParagraphAssembler.h"
#include "editor/rtf/RtfTokenizer.h"
#include "editor/rtf/Script.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

using Script = TScript;

constexpr size_t kMaxDepth = 256;
constexpr int kMaxSizeHalfPoints = 3276;  // 1638 points, the rich-edit limit
constexpr int kMaxIndent = 31680;         // 22 inches
constexpr int kMaxUnicodeSkip = 255;
constexpr int kDefaultSize = 24;
constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxCells = 64;  // per row, as in Word

enum class Dest : uint8_t {
  Text,
  Skip,
  FontTable,
  ColourTable,
  Marker,
  Numbering,
  BulletGlyph,  // \pntxtb: the glyph of a \pn bullet
  FieldInstruction,
  Picture,
  Kept,  // skipped, and kept byte for byte when its group closes
};

// Associated character properties of one script; unset values follow the run's own.
struct Associated {
  int font = -1;
  int size = 0;
  int8_t bold = -1;
  int8_t italic = -1;
  bool Set() const { return font >= 0 || size > 0 || bold >= 0 || italic >= 0; }
};

using TTarget = TParagraphAssembler::TTarget;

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
  bool smallCaps = false;
  bool allCaps = false;
  TVerticalPosition vertical = TVerticalPosition::Baseline;
  int background = -1;  // -1: none
  Script script = Script::Latin;
  std::string_view keptKind;  // of a Kept group: its destination word
  int pnFont = -1;            // \pnf: the font of a \pn group's text
  Associated eastAsian;
  Associated complex;
  bool upr = false;
  int uprChildren = 0;
  int field = -1;            // the field whose group this is or is in
  bool fieldResult = false;  // in that field's \fldrslt
  bool fieldGroup = false;   // the group that \field opened
  size_t content = 0;        // the count of page content when the group opened
  size_t groupStart = 0;     // where the group's brace is in the input
  size_t groupToken = 0;     // the number of the group's brace among the tokens
  TPnList pn;
  TParagraphFormat para;  // its list flags are decided when the paragraph ends
};

constexpr int kMaxPicturePixels = 1 << 16;
constexpr int kMaxPictureTwips = 31680 * 4;
constexpr int kMaxScale = 10000;  // percent
constexpr int kMaxCellEdge = 31680 * 4;

int ClampIndent(int value) { return std::clamp(value, -kMaxIndent, kMaxIndent); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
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

// Reads the destinations of an RTF document: which group's text is page text, which fills the
// font or colour table, which is a list marker, and what the control words set.
class Reader {
 public:
  explicit Reader(std::string_view input) : fIn(input), fTokens(input) {}

  TRichText Run() {
    fStack.reserve(32);
    while (!fDone) {
      const TToken token = fTokens.Next();
      ++fTokenIndex;
      switch (token.kind) {
        case TTokenKind::End:
          fDone = true;
          fEnded = true;
          break;
        case TTokenKind::GroupOpen:
          OpenGroup(token.offset);
          break;
        case TTokenKind::GroupClose:
          CloseGroup(token.offset);
          break;
        case TTokenKind::Word:
          Word(token.name, token.hasParam, token.param);
          if (!token.text.empty() && !fStack.empty() && fStack.back().dest == Dest::Picture)
            fPicture.data.append(token.text);  // \bin data of a picture
          break;
        case TTokenKind::Symbol:
          Symbol(token.character);
          break;
        case TTokenKind::HexByte:
          HexByte(token.character);
          break;
        case TTokenKind::Text:
          Text(token.text);
          break;
      }
    }
    if (fEnded && !fStack.empty()) {  // input ended inside open groups
      FlushBytes(false);
      fFinal = fStack.back();
    }
    if (fParagraphs.HasContent()) EndParagraph(fFinal);
    return fParagraphs.Take();
  }

 private:
  // ---- groups

  void OpenGroup(size_t offset) {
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
    child.fieldGroup = false;
    child.groupStart = offset;
    child.groupToken = fTokenIndex;
    child.content = fContent;
    if (!fStack.empty() && fStack.back().upr && ++fStack.back().uprChildren == 1) {
      child.dest = Dest::Skip;  // the 8-bit twin of the \ud group that follows
    }
    fStack.push_back(std::move(child));
  }

  void CloseGroup(size_t offset) {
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
    if (fHighSurrogate != 0) {  // unpaired at the end of its group: it stays there
      fHighSurrogate = 0;
      EmitCodePoint(kReplacement);
    }
    if (fStack.size() == 1) {
      fFinal = fStack.back();
      fDone = true;
    }
    State closed = std::move(fStack.back());
    fStack.pop_back();
    FormatChanged();
    const std::string_view group = fIn.substr(closed.groupStart, offset + 1 - closed.groupStart);
    switch (closed.dest) {
      case Dest::FontTable:
        fFonts.Commit();
        break;
      case Dest::Picture:
        EndPicture(group);
        break;
      case Dest::Kept:
        if (!fStack.empty()) KeepObject(group, closed.keptKind);
        break;
      case Dest::Text:
        if (fStack.empty() || fContent == closed.content) {
          // A field that shows nothing, such as a page number, is kept as it is.
          if (closed.fieldGroup && !fStack.empty()) KeepObject(group, "field");
        } else if (fParagraphs.HasContent() && !(closed.para == fStack.back().para)) {
          fGroupPara = closed.para;  // paragraph properties of a group closed before \par
        }
        break;
      default:
        break;
    }
  }

  // ---- tokens

  void Word(std::string_view name, bool hasParam, int param) {
    const KwInfo info = FindKeyword(name);
    if (fStack.empty()) return;
    State& s = fStack.back();
    if (fStar) {
      fStar = false;
      if (s.dest == Dest::Skip || s.dest == Dest::Kept) return;
      FlushBytes(false);
      switch (info.kw) {
        case Kw::Pn:
          s.dest = Dest::Numbering;
          return;
        case Kw::Ud:
        case Kw::Transparent:
          return;
        case Kw::Fldinst:
        case Kw::Kept:
          break;          // read below
        case Kw::Ignore:  // a destination we do not know: kept once the page's text has begun
          if (InPageText(s) && fBodyBegun && OpensGroup(s)) {
            s.dest = Dest::Kept;
            s.keptKind = name;
          } else {
            s.dest = Dest::Skip;
          }
          return;
        default:
          s.dest = Dest::Skip;
          return;
      }
    }
    if (s.dest == Dest::Skip || s.dest == Dest::Kept) return;
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    if (!Honoured(info.kw, s)) return;
    FlushBytes(false);
    switch (info.kw) {
      case Kw::Ignore:
      case Kw::Bin:
      case Kw::Ud:
        break;
      case Kw::Ansi:
        SetDocumentCodePage(1252);
        break;
      case Kw::Mac:
        SetDocumentCodePage(10000);
        break;
      case Kw::Pc:
        SetDocumentCodePage(437);
        break;
      case Kw::Pca:
        SetDocumentCodePage(850);
        break;
      case Kw::Ansicpg:
        if (param > 0) SetDocumentCodePage(param);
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
        fFonts.Begin();
        break;
      case Kw::Colortbl:
        s.dest = Dest::ColourTable;
        fColours.Begin();
        break;
      case Kw::SkipDest:
        s.dest = Dest::Skip;
        break;
      case Kw::Kept:
        if (InPageText(s) && OpensGroup(s)) {
          s.dest = Dest::Kept;
          s.keptKind = name;
        } else {
          s.dest = Dest::Skip;
        }
        break;
      case Kw::Transparent:
        break;
      case Kw::Marker:
        if (InPageText(s)) {
          s.dest = Dest::Marker;
          FormatChanged();
        }
        break;
      case Kw::Pn:
        s.dest = Dest::Numbering;
        break;
      case Kw::F:
        if (s.dest == Dest::FontTable) {
          fFonts.StartEntry(std::max(param, 0));
        } else {
          s.font = std::max(param, 0);
          FormatChanged();
        }
        break;
      case Kw::Fcharset:
        if (TFontEntry* font = PendingFont()) font->charset = std::clamp(param, 0, 255);
        break;
      case Kw::Cpg:
        if (TFontEntry* font = PendingFont()) font->codePage = std::max(param, 0);
        break;
      case Kw::Family:
        if (TFontEntry* font = PendingFont()) font->family = static_cast<TFontFamily>(info.value);
        break;
      case Kw::Fprq:
        if (TFontEntry* font = PendingFont())
          font->pitch = static_cast<TFontPitch>(std::clamp(param, 0, 2));
        break;
      case Kw::Red:
      case Kw::Green:
      case Kw::Blue:
        if (s.dest == Dest::ColourTable) {
          fColours.SetComponent(info.kw == Kw::Red     ? TRtfColourTable::TComponent::Red
                                : info.kw == Kw::Green ? TRtfColourTable::TComponent::Green
                                                       : TRtfColourTable::TComponent::Blue,
                                param);
        }
        break;
      case Kw::Plain:
        s.font = -1;
        s.colour = -1;
        s.background = -1;
        s.size = kDefaultSize;
        s.bold = s.italic = s.underline = s.strike = s.hidden = false;
        s.smallCaps = s.allCaps = false;
        s.vertical = TVerticalPosition::Baseline;
        s.eastAsian = s.complex = {};
        FormatChanged();
        break;
      case Kw::Fs:
        if (!hasParam) {
          s.size = kDefaultSize;
        } else if (param > 0) {
          s.size = std::min(param, kMaxSizeHalfPoints);
        }
        FormatChanged();
        break;
      case Kw::B:
        s.bold = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::I:
        s.italic = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::Ul:
        s.underline = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::Ulnone:
        s.underline = false;
        FormatChanged();
        break;
      case Kw::Strike:
        s.strike = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::V:
        s.hidden = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::Super:
      case Kw::Sub:
        s.vertical =
            info.kw == Kw::Super ? TVerticalPosition::Superscript : TVerticalPosition::Subscript;
        if (hasParam && param == 0) s.vertical = TVerticalPosition::Baseline;
        FormatChanged();
        break;
      case Kw::NoSuperSub:
        s.vertical = TVerticalPosition::Baseline;
        FormatChanged();
        break;
      case Kw::Caps:
        s.allCaps = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::Scaps:
        s.smallCaps = !hasParam || param != 0;
        FormatChanged();
        break;
      case Kw::Highlight:
      case Kw::Background:
        s.background = param > 0 ? param : -1;
        FormatChanged();
        break;
      case Kw::Latin:
        s.script = Script::Latin;
        break;
      case Kw::Dbch:
        s.script = Script::EastAsian;
        break;
      case Kw::Rtlch:
        s.script = Script::Complex;
        break;
      case Kw::Af:
      case Kw::Ab:
      case Kw::Ai:
      case Kw::Afs:
        SetAssociated(s, info.kw, hasParam, param);
        break;
      case Kw::Field:
        if (InPageText(s) && OpensGroup(s)) {
          s.field = static_cast<int>(fFields.size());
          s.fieldGroup = true;
          s.fieldResult = false;
          fFields.emplace_back();
        }
        break;
      case Kw::Fldinst:
        s.dest = s.field >= 0 && s.dest == Dest::Text && !s.fieldResult ? Dest::FieldInstruction
                                                                        : Dest::Skip;
        break;
      case Kw::Fldrslt:
        if (s.field >= 0 && s.dest == Dest::Text) {
          s.fieldResult = true;
          FormatChanged();
        }
        break;
      case Kw::Pict:
        if (InPageText(s) && OpensGroup(s)) {
          s.dest = Dest::Picture;
          fPicture = {};
          fPictureFormat = TPictureFormat::Other;
          fPictureKnown = false;
          fNibble = -1;
        } else {
          s.dest = Dest::Skip;
        }
        break;
      case Kw::PictFormat:
        if (s.dest == Dest::Picture && !fPictureKnown) {
          fPictureFormat = static_cast<TPictureFormat>(info.value);
          fPictureKnown = true;
        }
        break;
      case Kw::Picw:
      case Kw::Pich:
      case Kw::Picwgoal:
      case Kw::Pichgoal:
      case Kw::Picscalex:
      case Kw::Picscaley:
        if (s.dest == Dest::Picture) PictureSize(info.kw, param);
        break;
      case Kw::Intbl:
        s.para.inTable = true;
        break;
      case Kw::Trowd:
        fRowEdges.clear();
        break;
      case Kw::Cellx:
        if (fRowEdges.size() < kMaxCells)
          fRowEdges.push_back(std::clamp(param, -kMaxCellEdge, kMaxCellEdge));
        break;
      case Kw::Ilvl:
        s.para.listLevel = std::clamp(param, 0, kMaxListLevel);
        break;
      case Kw::PnNumberStyle:
        if (s.dest == Dest::Numbering && fOverflow == 0 && fStack.size() >= 2)
          fStack[fStack.size() - 2].pn.numbering = static_cast<TNumbering>(info.value);
        break;
      case Kw::Pnf:
        if (s.dest == Dest::Numbering) s.pnFont = std::max(param, 0);
        break;
      case Kw::PnGlyph:
        if (s.dest == Dest::Numbering && fOverflow == 0 && fStack.size() >= 3) {
          s.dest = Dest::BulletGlyph;
          fStack[fStack.size() - 3].pn.glyph.clear();
        } else {
          s.dest = Dest::Skip;
        }
        break;
      case Kw::Cf:
        s.colour = std::max(param, 0);
        FormatChanged();
        break;
      case Kw::Pard:
        s.para = {};
        s.pn = {};
        fGroupPara.reset();
        fBodyBegun = fBodyBegun || s.dest == Dest::Text;
        break;
      case Kw::Ql:
        fGroupPara.reset();
        s.para.alignment = TAlignment::Left;
        break;
      case Kw::Qr:
        fGroupPara.reset();
        s.para.alignment = TAlignment::Right;
        break;
      case Kw::Qc:
        fGroupPara.reset();
        s.para.alignment = TAlignment::Centre;
        break;
      case Kw::Qj:
        fGroupPara.reset();
        s.para.alignment = TAlignment::Justify;
        break;
      case Kw::Li:
        fGroupPara.reset();
        s.para.leftIndent = ClampIndent(param);
        break;
      case Kw::Fi:
        fGroupPara.reset();
        s.para.firstLineIndent = ClampIndent(param);
        break;
      case Kw::PnBullet:
      case Kw::PnNumbered:
      case Kw::PnNone:
        // \pn describes the paragraph outside its own group.
        if (s.dest == Dest::Numbering && fOverflow == 0 && fStack.size() >= 2) {
          fStack[fStack.size() - 2].pn.kind = info.kw == Kw::PnBullet     ? PnKind::Bullet
                                              : info.kw == Kw::PnNumbered ? PnKind::Numbered
                                                                          : PnKind::None;
        }
        break;
      case Kw::Par:
        if (s.dest == Dest::Text) EndParagraph(s);
        break;
      case Kw::Break:
        if (s.dest == Dest::Text && fParagraphs.HasContent()) EndParagraph(s);
        break;
      case Kw::Cell:
        if (s.dest == Dest::Text) {
          fHighSurrogate = 0;
          ++fContent;
          fParagraphs.EndCell(ParagraphFormat(s), s.pn);
          fGroupPara.reset();
        }
        break;
      case Kw::NestCell:
        if (s.dest == Dest::Text) EndParagraph(s);
        break;
      case Kw::Row:
        if (s.dest == Dest::Text) {
          fHighSurrogate = 0;
          ++fContent;
          fParagraphs.EndRow(ParagraphFormat(s), s.pn, fRowEdges);
          fGroupPara.reset();
        }
        break;
      case Kw::Char:
        EmitCodePoint(info.value);
        break;
    }
  }

  // A font without a character set of its own (or with the default one, 1) has the bytes of the
  // document's code page, and the character set that says so.
  void SetDocumentCodePage(int codePage) {
    fDocCodePage = codePage;
    fDocCharset = CharsetOfCodePage(codePage);
  }

  void HexByte(char byte) {
    if (fStack.empty() || Skipped(fStack.back().dest)) return;
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    AddByte(byte);
  }

  void Symbol(char c) {
    if (fStack.empty() || Skipped(fStack.back().dest)) return;
    if (c == '*') {
      fStar = true;
      fStarToken = fTokenIndex;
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

  // Characters between control words, groups and line ends.
  void Text(std::string_view text) {
    fStar = false;
    if (fStack.empty() || Skipped(fStack.back().dest)) return;
    if (fStack.back().dest == Dest::Picture) return PictureHex(text);
    size_t pos = 0;
    while (pos < text.size()) pos = Literal(text, pos);
  }

  // Takes in the character of `text` at `pos`, or a run of plain ones; returns where the rest
  // begins.
  size_t Literal(std::string_view text, size_t pos) {
    const char c = text[pos++];
    const auto b = static_cast<unsigned char>(c);
    if (fSkip > 0) {
      --fSkip;
      return pos;
    }
    if (b >= 0x80) {
      AddByte(c);
      return pos;
    }
    if (!fBytes.empty()) {
      FlushBytes(true);
      if (!fBytes.empty()) {  // a double-byte lead byte: a printable byte may be its trail
        if (b >= 0x40 && b < 0x7F) {
          fBytes += c;
          FlushBytes(false);
          return pos;
        }
        FlushBytes(false);
      }
    }
    if (b < 0x20) {
      if (c == '\t') EmitAscii('\t');
      return pos;
    }
    const Dest dest = fStack.back().dest;
    if (dest == Dest::Text || dest == Dest::Marker || dest == Dest::FieldInstruction ||
        dest == Dest::BulletGlyph) {
      // A run of plain characters goes out in one piece.
      size_t end = pos;
      while (end < text.size()) {
        const auto e = static_cast<unsigned char>(text[end]);
        if (e < 0x20 || e >= 0x80) break;
        ++end;
      }
      Emit(text.substr(pos - 1, end - pos + 1));
      return end;
    }
    if (dest == Dest::FontTable) {
      if (c == ';') {
        fFonts.Commit();
      } else if (TFontEntry* font = PendingFont()) {
        font->name += c;
      }
    } else if (dest == Dest::ColourTable && c == ';') {
      fColours.EndEntry();
    }
    return pos;
  }

  // ---- text

  TFontEntry* PendingFont() {
    return fStack.back().dest == Dest::FontTable ? fFonts.Pending() : nullptr;
  }

  // The font of the current text; a \pn group's text is in its \pnf font.
  const TFontEntry* CurrentFont() const {
    const State& s = fStack.back();
    if (s.dest == Dest::BulletGlyph && s.pnFont >= 0) return fFonts.Find(s.pnFont);
    return fFonts.Find(s.font >= 0 ? s.font : fDeff);
  }

  // The associated properties of `script` in `s`; none for Latin, which has the run's own.
  static const Associated* AssociatedOf(const State& s, Script script) {
    if (script == Script::EastAsian) return &s.eastAsian;
    if (script == Script::Complex) return &s.complex;
    return nullptr;
  }

  // Bytes take the code page of the font of the script that \dbch or \rtlch named, as older
  // Word files give the face of Hebrew and Arabic text only with \af.
  int CurrentCodePage() const {
    if (fStack.back().dest == Dest::FontTable) {
      const TFontEntry* pending = fFonts.Pending();
      return pending ? TRtfFontTable::CodePageOf(*pending, fDocCodePage) : fDocCodePage;
    }
    const State& s = fStack.back();
    const TFontEntry* font = CurrentFont();
    if (const Associated* a = AssociatedOf(s, s.script); a && a->font >= 0) {
      if (const TFontEntry* associated = fFonts.Find(a->font)) font = associated;
    }
    return font ? TRtfFontTable::CodePageOf(*font, fDocCodePage) : fDocCodePage;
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
    // Only text in the font is: not the font's own name, nor a field's instruction.
    const Dest dest = fStack.empty() ? Dest::Skip : fStack.back().dest;
    if (cp >= 0xF020 && cp <= 0xF0FF && (dest == Dest::Text || dest == Dest::Marker)) {
      const TFontEntry* font = CurrentFont();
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
        fBodyBegun = true;
        ++fContent;
        EmitByScript(TTarget::Text, utf8);
        break;
      case Dest::Marker:
        EmitByScript(TTarget::Marker, utf8);
        break;
      case Dest::FontTable:
        if (TFontEntry* font = fFonts.Pending()) font->name.append(utf8);
        break;
      case Dest::FieldInstruction:
        fFields[s.field].append(utf8);
        break;
      case Dest::BulletGlyph:
        if (fOverflow == 0 && fStack.size() >= 3) {
          const TFontEntry* font = CurrentFont();
          // A symbol font's glyph shows as the usual bullet.
          if (!(font && font->charset == kSymbolCharset) && utf8 != "\u2022")
            fStack[fStack.size() - 3].pn.glyph.append(utf8);
        }
        break;
      default:
        break;
    }
  }

  // The character format may have changed. Characters common to all scripts that follow take
  // the Latin properties until a character of another script.
  void FormatChanged() {
    fParagraphs.FormatChanged();
    fScript = Script::Latin;
  }

  // Appends text in pieces of one script when associated properties are set, so that each
  // piece takes the face, size and weight of its script.
  void EmitByScript(TTarget target, std::string_view utf8) {
    const State& s = fStack.back();
    if (!s.eastAsian.Set() && !s.complex.Set()) {
      if (fScript != Script::Latin) FormatChanged();
      fParagraphs.Append(target, utf8, [this] { return CurrentFormat(Script::Latin); });
      return;
    }
    size_t start = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
      const size_t at = pos;
      const std::optional<Script> script = ScriptOf(text::DecodeUtf8(utf8, pos));
      if (!script || *script == fScript) continue;
      if (at > start) AppendInScript(target, utf8.substr(start, at - start));
      start = at;
      fScript = *script;
      fParagraphs.FormatChanged();
    }
    AppendInScript(target, utf8.substr(start));
  }

  void AppendInScript(TTarget target, std::string_view utf8) {
    if (utf8.empty()) return;
    const Script script = fScript;
    fParagraphs.Append(target, utf8, [this, script] { return CurrentFormat(script); });
  }

  // The format of text of `script` in the current group.
  TCharFormat CurrentFormat(Script script = Script::Latin) const {
    const State& s = fStack.back();
    TCharFormat f;
    const Associated* a = AssociatedOf(s, script);
    const TFontEntry* font = CurrentFont();
    if (a && a->font >= 0) {
      if (const TFontEntry* associated = fFonts.Find(a->font)) font = associated;
    }
    if (font) {
      f.fontName = font->name;
      f.fontFamily = font->family;
      f.fontPitch = font->pitch;
      f.charset =
          font->charset >= 0 && font->charset != kDefaultCharset ? font->charset : fDocCharset;
    }
    f.sizeHalfPoints = a && a->size > 0 ? a->size : s.size;
    f.bold = a && a->bold >= 0 ? a->bold != 0 : s.bold;
    f.italic = a && a->italic >= 0 ? a->italic != 0 : s.italic;
    f.underline = s.underline;
    f.strikeOut = s.strike;
    if (s.colour >= 0) f.colour = fColours.At(s.colour);
    if (s.background >= 0) f.background = fColours.At(s.background);
    f.vertical = s.vertical;
    f.smallCaps = s.smallCaps;
    f.allCaps = s.allCaps;
    f.hidden = s.hidden;
    if (s.fieldResult) f.field = std::string(TrimBlanks(fFields[s.field]));
    return f;
  }

  void SetAssociated(State& s, Kw kw, bool hasParam, int param) {
    Associated* a = s.script == Script::EastAsian ? &s.eastAsian
                    : s.script == Script::Complex ? &s.complex
                                                  : nullptr;
    if (!a) return;  // the Latin ones are the run's own (\f, \b, \i, \fs)
    switch (kw) {
      case Kw::Af:
        a->font = std::max(param, 0);
        break;
      case Kw::Ab:
        a->bold = !hasParam || param != 0;
        break;
      case Kw::Ai:
        a->italic = !hasParam || param != 0;
        break;
      default:
        a->size = hasParam && param > 0 ? std::min(param, kMaxSizeHalfPoints) : 0;
        break;
    }
    FormatChanged();
  }

  // The paragraph format that ends with `s`: that of a group closed since its text, if any.
  TParagraphFormat ParagraphFormat(const State& s) const { return fGroupPara.value_or(s.para); }

  void EndParagraph(const State& s) {
    ++fContent;
    fHighSurrogate = 0;
    fParagraphs.EndParagraph(ParagraphFormat(s), s.pn);
    fGroupPara.reset();
    fBodyBegun = true;
  }

  void KeepObject(std::string_view group, std::string_view kind) {
    AppendObject(TObject{.rtf = std::string(group), .kind = std::string(kind)});
  }

  // Objects are page content in text outside fields and in a field's result; a field whose
  // result is none is kept whole.
  void AppendObject(TObject object) {
    const State& s = fStack.back();
    if (s.dest != Dest::Text || (s.field >= 0 && !s.fieldResult)) return;
    ++fContent;
    fParagraphs.AppendObject(std::move(object), CurrentFormat());
  }

  // ---- pictures

  void PictureSize(Kw kw, int param) {
    switch (kw) {
      case Kw::Picw:
        fPicture.pixelWidth = std::clamp(param, 0, kMaxPicturePixels);
        break;
      case Kw::Pich:
        fPicture.pixelHeight = std::clamp(param, 0, kMaxPicturePixels);
        break;
      case Kw::Picwgoal:
        fPicture.goalWidth = std::clamp(param, 0, kMaxPictureTwips);
        break;
      case Kw::Pichgoal:
        fPicture.goalHeight = std::clamp(param, 0, kMaxPictureTwips);
        break;
      case Kw::Picscalex:
        fPicture.scaleX = std::clamp(param, 1, kMaxScale);
        break;
      default:
        fPicture.scaleY = std::clamp(param, 1, kMaxScale);
        break;
    }
  }

  void PictureHex(std::string_view text) {
    for (const char c : text) {
      const int digit = HexDigit(c);
      if (digit < 0) continue;
      if (fNibble < 0) {
        fNibble = digit;
      } else {
        fPicture.data += static_cast<char>(fNibble * 16 + digit);
        fNibble = -1;
      }
    }
  }

  // A picture of PNG or JPEG data is kept as its data; any other as the group it was read from.
  void EndPicture(std::string_view group) {
    if (fStack.empty()) return;
    TObject object{.kind = "pict"};
    fPicture.format = fPictureFormat;
    if (fPictureFormat == TPictureFormat::Other) {
      fPicture.data.clear();
      object.rtf = std::string(group);
    }
    object.picture = std::move(fPicture);
    fPicture = {};
    AppendObject(std::move(object));
  }

  // Whether `kw` counts where it stands: a picture reads only its own words, and the words of
  // the document's head only in the head (the document's group and the tables' own groups),
  // so that no group elsewhere, which may be kept as its bytes, changes what follows it.
  bool Honoured(Kw kw, const State& s) const {
    switch (kw) {
      case Kw::Ansi:
      case Kw::Mac:
      case Kw::Pc:
      case Kw::Pca:
      case Kw::Ansicpg:
      case Kw::Deff:
        return fStack.size() == 1;
      case Kw::Fonttbl:
      case Kw::Colortbl:
        return fStack.size() == 2 && s.dest == Dest::Text;
      case Kw::Trowd:
      case Kw::Cellx:
        return InPageText(s);
      case Kw::PictFormat:
      case Kw::Picw:
      case Kw::Pich:
      case Kw::Picwgoal:
      case Kw::Pichgoal:
      case Kw::Picscalex:
      case Kw::Picscaley:
        return true;
      default:
        return s.dest != Dest::Picture;
    }
  }

  // True in the page's own text: outside fields, or in a field's result. Nothing else in a
  // field group counts, since a field that shows nothing is kept as its bytes.
  static bool InPageText(const State& s) {
    return s.dest == Dest::Text && (s.field < 0 || s.fieldResult);
  }

  // True when the word just read is the first of its group (after a \*), where a destination
  // that is kept as its group's bytes must stand.
  bool OpensGroup(const State& s) const {
    return fTokenIndex == s.groupToken + 1 ||
           (fTokenIndex == s.groupToken + 2 && fStarToken == s.groupToken + 1);
  }

  static bool Skipped(Dest dest) { return dest == Dest::Skip || dest == Dest::Kept; }

  std::string_view fIn;
  TRtfTokenizer fTokens;
  bool fDone = false;
  bool fEnded = false;  // the input ended before the document's closing brace
  std::vector<State> fStack;
  size_t fOverflow = 0;    // groups opened beyond kMaxDepth
  State fFinal;            // the outermost group's state when it closed
  bool fStar = false;      // \* seen: the group is an optional destination
  size_t fTokenIndex = 0;  // the number of the token being read
  size_t fStarToken = 0;   // the number of the last \* read
  int fSkip = 0;           // fallback characters of \u still to skip

  int fDocCodePage = 1252;
  int fDocCharset = kAnsiCharset;  // what a font without a character set of its own has
  int fDeff = 0;
  bool fBodyBegun = false;         // the page's text (or its first \pard) has begun
  Script fScript = Script::Latin;  // of the text appended last
  std::optional<TParagraphFormat> fGroupPara;

  std::vector<std::string> fFields;  // the instruction of every field met
  size_t fContent = 0;               // counts text, objects and paragraph ends of the page
  TPicture fPicture;                 // the picture being read
  TPictureFormat fPictureFormat = TPictureFormat::Other;
  bool fPictureKnown = false;
  int fNibble = -1;            // the first hex digit of a picture byte
  std::vector<int> fRowEdges;  // the cell edges of the row being defined (\trowd, \cellx)
  TRtfFontTable fFonts;
  TRtfColourTable fColours;

  TCodePageDecoder fDecoder;
  std::string fBytes;  // undecoded \'hh and 8-bit bytes
  int fBytesCodePage = 1252;
  std::string fScratch;
  char32_t fHighSurrogate = 0;

  TParagraphAssembler fParagraphs;
};

}  // namespace

bool IsRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

std::optional<TRichText> ReadRtf(std::string_view bytes) {
  if (!IsRtf(bytes)) return std::nullopt;
  return Reader(bytes).Run();
}

TRichText ReadPage(std::string_view bytes) {
  if (auto doc = ReadRtf(bytes)) return std::move(*doc);
  return ReadPlainText(bytes);
}

}  // namespace nv::rtf
