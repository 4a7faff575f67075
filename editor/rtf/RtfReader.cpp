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
  bool upr = false;
  int uprChildren = 0;
  PnKind pn = PnKind::None;
  TParagraphFormat para;  // its bullet flag is decided when the paragraph ends
};

int ClampIndent(int value) { return std::clamp(value, -kMaxIndent, kMaxIndent); }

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
  explicit Reader(std::string_view input) : fTokens(input) {}

  TRichText Run() {
    fStack.reserve(32);
    while (!fDone) {
      const TToken token = fTokens.Next();
      switch (token.kind) {
        case TTokenKind::End:
          fDone = true;
          fEnded = true;
          break;
        case TTokenKind::GroupOpen:
          OpenGroup();
          break;
        case TTokenKind::GroupClose:
          CloseGroup();
          break;
        case TTokenKind::Word:
          Word(token.name, token.hasParam, token.param);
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
    if (fStack.back().dest == Dest::FontTable) fFonts.Commit();
    if (fStack.size() == 1) {
      fFinal = fStack.back();
      fDone = true;
    }
    fStack.pop_back();
    fParagraphs.FormatChanged();
  }

  // ---- tokens

  void Word(std::string_view name, bool hasParam, int param) {
    const KwInfo info = FindKeyword(name);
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
        fFonts.Begin();
        break;
      case Kw::Colortbl:
        s.dest = Dest::ColourTable;
        fColours.Begin();
        break;
      case Kw::SkipDest:
        s.dest = Dest::Skip;
        break;
      case Kw::Marker:
        if (s.dest == Dest::Text) {
          s.dest = Dest::Marker;
          fParagraphs.FormatChanged();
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
          fParagraphs.FormatChanged();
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
        s.size = kDefaultSize;
        s.bold = s.italic = s.underline = s.strike = s.hidden = false;
        fParagraphs.FormatChanged();
        break;
      case Kw::Fs:
        if (!hasParam) {
          s.size = kDefaultSize;
        } else if (param > 0) {
          s.size = std::min(param, kMaxSizeHalfPoints);
        }
        fParagraphs.FormatChanged();
        break;
      case Kw::B:
        s.bold = !hasParam || param != 0;
        fParagraphs.FormatChanged();
        break;
      case Kw::I:
        s.italic = !hasParam || param != 0;
        fParagraphs.FormatChanged();
        break;
      case Kw::Ul:
        s.underline = !hasParam || param != 0;
        fParagraphs.FormatChanged();
        break;
      case Kw::Ulnone:
        s.underline = false;
        fParagraphs.FormatChanged();
        break;
      case Kw::Strike:
        s.strike = !hasParam || param != 0;
        fParagraphs.FormatChanged();
        break;
      case Kw::V:
        s.hidden = !hasParam || param != 0;
        break;
      case Kw::Cf:
        s.colour = std::max(param, 0);
        fParagraphs.FormatChanged();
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
        if (s.dest == Dest::Text && fParagraphs.HasContent()) EndParagraph(s);
        fParagraphs.EndRow();
        break;
      case Kw::Cell:
        if (s.dest == Dest::Text) {
          fParagraphs.Cell(s.hidden, [this] { return CurrentFormat(); });
        }
        break;
      case Kw::Char:
        EmitCodePoint(info.value);
        break;
    }
  }

  void HexByte(char byte) {
    if (fStack.empty() || fStack.back().dest == Dest::Skip) return;
    if (fSkip > 0) {
      --fSkip;
      return;
    }
    AddByte(byte);
  }

  void Symbol(char c) {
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

  // Characters between control words, groups and line ends.
  void Text(std::string_view text) {
    fStar = false;
    if (fStack.empty() || fStack.back().dest == Dest::Skip) return;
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
    if (dest == Dest::Text || dest == Dest::Marker) {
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

  const TFontEntry* CurrentFont() const {
    const State& s = fStack.back();
    return fFonts.Find(s.font >= 0 ? s.font : fDeff);
  }

  int CurrentCodePage() const {
    if (fStack.back().dest == Dest::FontTable) {
      const TFontEntry* pending = fFonts.Pending();
      return pending ? TRtfFontTable::CodePageOf(*pending, fDocCodePage) : fDocCodePage;
    }
    const TFontEntry* font = CurrentFont();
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
    // A font's own name is not text in that font.
    if (cp >= 0xF020 && cp <= 0xF0FF && !fStack.empty() && fStack.back().dest != Dest::FontTable) {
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
    const auto format = [this] { return CurrentFormat(); };
    switch (s.dest) {
      case Dest::Text:
        if (s.hidden) return;
        fParagraphs.Append(TTarget::Text, utf8, format);
        break;
      case Dest::Marker:
        fParagraphs.Append(TTarget::Marker, utf8, format);
        break;
      case Dest::FontTable:
        if (TFontEntry* font = fFonts.Pending()) font->name.append(utf8);
        break;
      default:
        break;
    }
  }

  TCharFormat CurrentFormat() const {
    const State& s = fStack.back();
    TCharFormat f;
    if (const TFontEntry* font = CurrentFont()) {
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
    if (s.colour >= 0) f.colour = fColours.At(s.colour);
    return f;
  }

  void EndParagraph(const State& s) {
    fHighSurrogate = 0;
    fParagraphs.EndParagraph(s.para, s.pn);
  }

  TRtfTokenizer fTokens;
  bool fDone = false;
  bool fEnded = false;  // the input ended before the document's closing brace
  std::vector<State> fStack;
  size_t fOverflow = 0;  // groups opened beyond kMaxDepth
  State fFinal;          // the outermost group's state when it closed
  bool fStar = false;    // \* seen: the group is an optional destination
  int fSkip = 0;         // fallback characters of \u still to skip

  int fDocCodePage = 1252;
  int fDeff = 0;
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
