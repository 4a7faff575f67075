#include "editor/rtf/RtfWriter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "editor/rtf/CodePage.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr int kMaxSizeHalfPoints = 3276;  // what rich-edit controls and our reader take

struct FontKey {
  std::string_view name;
  TFontFamily family;
  TFontPitch pitch;
  int charset;
  friend bool operator==(const FontKey&, const FontKey&) = default;
  friend auto operator<=>(const FontKey&, const FontKey&) = default;
};

FontKey KeyOf(const TCharFormat& f) { return {f.fontName, f.fontFamily, f.fontPitch, f.charset}; }

std::string_view FamilyWord(TFontFamily family) {
  switch (family) {
    case TFontFamily::Nil:
      break;
    case TFontFamily::Roman:
      return "\\froman";
    case TFontFamily::Swiss:
      return "\\fswiss";
    case TFontFamily::Modern:
      return "\\fmodern";
    case TFontFamily::Script:
      return "\\fscript";
    case TFontFamily::Decor:
      return "\\fdecor";
    case TFontFamily::Tech:
      return "\\ftech";
    case TFontFamily::Bidi:
      return "\\fbidi";
  }
  return "\\fnil";
}

// The character state that the RTF written so far leaves in force.
struct CharState {
  int font = -1;  // -1: not yet written
  int size = -1;
  int colour = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
};

class Writer {
 public:
  explicit Writer(const TRichText& text) : fText(text) {}

  std::string Run() {
    size_t textSize = 0;
    for (const TParagraph& para : fText.paragraphs) {
      for (const TRun& run : para.runs) textSize += run.text.size();
    }
    fOut.reserve(textSize + textSize / 8 + 32 * fText.paragraphs.size() + 256);
    CollectTables();
    WriteHeader();
    bool first = true;
    const TParagraphFormat* previous = nullptr;
    for (const TParagraph& para : fText.paragraphs) {
      WriteParagraphStart(para.format, first || !(*previous == para.format));
      for (const TRun& run : para.runs) {
        if (run.text.empty()) continue;
        WriteFormat(run.format);
        WriteText(run.text, IsCp1252Charset(run.format.charset));
      }
      Word("\\par");
      fOut += "\r\n";
      fDelimit = false;
      previous = &para.format;
      first = false;
    }
    fOut += '}';
    return std::move(fOut);
  }

 private:
  int FontIndex(const TCharFormat& format) {
    const FontKey key = KeyOf(format);
    if (fLastFont >= 0 && fFonts[fLastFont] == key) return fLastFont;
    const auto [it, added] = fFontIndex.try_emplace(key, static_cast<int>(fFonts.size()));
    if (added) fFonts.push_back(key);
    return fLastFont = it->second;
  }

  // 0 for the automatic colour, otherwise the colour's place in the table.
  int ColourIndex(const std::optional<TColour>& colour) {
    if (!colour) return 0;
    if (fLastColour > 0 && fColours[fLastColour - 1] == *colour) return fLastColour;
    const uint32_t rgb =
        (uint32_t{colour->red} << 16) | (uint32_t{colour->green} << 8) | colour->blue;
    const auto [it, added] = fColourIndex.try_emplace(rgb, static_cast<int>(fColours.size() + 1));
    if (added) fColours.push_back(*colour);
    return fLastColour = it->second;
  }

  void CollectTables() {
    bool bullets = false;
    for (const TParagraph& para : fText.paragraphs) {
      bullets = bullets || para.format.bullet;
      for (const TRun& run : para.runs) {
        if (run.text.empty()) continue;
        FontIndex(run.format);
        ColourIndex(run.format.colour);
      }
    }
    if (fFonts.empty()) fFonts.push_back({"", TFontFamily::Nil, TFontPitch::Default, kAnsiCharset});
    if (bullets) {
      static const TCharFormat kSymbol = [] {
        TCharFormat f;
        f.fontName = "Symbol";
        f.charset = kSymbolCharset;
        return f;
      }();
      fSymbolFont = FontIndex(kSymbol);
    }
  }

  void WriteHeader() {
    fOut += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t i = 0; i < fFonts.size(); ++i) {
      const FontKey& font = fFonts[i];
      fOut += "{";
      Word("\\f", static_cast<int>(i));
      Word(FamilyWord(font.family));
      if (font.pitch != TFontPitch::Default) Word("\\fprq", static_cast<int>(font.pitch));
      Word("\\fcharset", font.charset);
      fOut += ' ';
      fDelimit = false;
      for (size_t pos = 0; pos < font.name.size();) {
        const char32_t cp = text::DecodeUtf8(font.name, pos);
        if (cp == ';') {
          WriteUnicodeUnit(';');  // a literal semicolon would end the name
        } else {
          WriteChar(cp, IsCp1252Charset(font.charset));
        }
      }
      fOut += ";}";
      fDelimit = false;
    }
    fOut += "}\r\n";
    if (!fColours.empty()) {
      fOut += "{\\colortbl ;";
      for (const TColour& c : fColours) {
        Word("\\red", c.red);
        Word("\\green", c.green);
        Word("\\blue", c.blue);
        fOut += ';';
        fDelimit = false;
      }
      fOut += "}\r\n";
    }
    Word("\\viewkind4");
    Word("\\uc1");
  }

  void WriteParagraphStart(const TParagraphFormat& format, bool changed) {
    if (changed) {
      Word("\\pard");
      if (format.bullet) {
        WriteBulletText();
        fOut += "{\\*\\pn\\pnlvlblt";
        Word("\\pnf", fSymbolFont);
        fOut += "\\pnindent0{\\pntxtb\\'b7}}";
        fDelimit = false;
      }
      if (format.firstLineIndent != 0) Word("\\fi", format.firstLineIndent);
      if (format.leftIndent != 0) Word("\\li", format.leftIndent);
      switch (format.alignment) {
        case TAlignment::Left:
          break;
        case TAlignment::Right:
          Word("\\qr");
          break;
        case TAlignment::Centre:
          Word("\\qc");
          break;
        case TAlignment::Justify:
          Word("\\qj");
          break;
      }
    } else if (format.bullet) {
      WriteBulletText();
    }
  }

  void WriteBulletText() {
    fOut += "{\\pntext";
    Word("\\f", fSymbolFont);
    fOut += "\\'b7\\tab}";
    fDelimit = false;
  }

  void WriteFormat(const TCharFormat& f) {
    const int font = FontIndex(f);
    if (font != fState.font) Word("\\f", fState.font = font);
    const int size = std::clamp(f.sizeHalfPoints, 1, kMaxSizeHalfPoints);
    if (size != fState.size) Word("\\fs", fState.size = size);
    const int colour = ColourIndex(f.colour);
    if (colour != fState.colour) Word("\\cf", fState.colour = colour);
    if (f.bold != fState.bold) Word((fState.bold = f.bold) ? "\\b" : "\\b0");
    if (f.italic != fState.italic) Word((fState.italic = f.italic) ? "\\i" : "\\i0");
    if (f.underline != fState.underline)
      Word((fState.underline = f.underline) ? "\\ul" : "\\ulnone");
    if (f.strikeOut != fState.strike)
      Word((fState.strike = f.strikeOut) ? "\\strike" : "\\strike0");
  }

  void WriteText(std::string_view text, bool cp1252) {
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
      // Plain printable ASCII goes out in one piece.
      size_t end = pos;
      while (end < n) {
        const auto b = static_cast<unsigned char>(text[end]);
        if (b < 0x20 || b > 0x7E || b == '\\' || b == '{' || b == '}') break;
        ++end;
      }
      if (end > pos) {
        if (fDelimit) fOut += ' ';
        fDelimit = false;
        fOut.append(text, pos, end - pos);
        pos = end;
        continue;
      }
      const char32_t cp = text::DecodeUtf8(text, pos);
      if (cp == '\r' && pos < n && text[pos] == '\n') continue;  // CR LF is one line break
      WriteChar(cp, cp1252);
    }
  }

  void WriteChar(char32_t cp, bool cp1252) {
    switch (cp) {
      case '\\':
      case '{':
      case '}':
        fOut += '\\';
        fOut += static_cast<char>(cp);
        fDelimit = false;
        return;
      case '\t':
        Word("\\tab");
        return;
      case '\n':
      case '\r':
      case 0x2028:
      case 0x2029:
        Word("\\line");
        return;
      default:
        break;
    }
    if (cp >= 0x20 && cp < 0x7F) {
      if (fDelimit) fOut += ' ';
      fDelimit = false;
      fOut += static_cast<char>(cp);
      return;
    }
    if (cp < 0x80 || cp1252) {
      if (const auto byte = text::UnicodeToCp1252(cp)) {
        fOut += "\\'";
        fOut += kHex[*byte >> 4];
        fOut += kHex[*byte & 15];
        fDelimit = false;
        return;
      }
    }
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      WriteUnicodeUnit(0xD800 + (v >> 10));
      WriteUnicodeUnit(0xDC00 + (v & 0x3FF));
    } else {
      WriteUnicodeUnit(cp);
    }
  }

  void WriteUnicodeUnit(char32_t unit) {
    Word("\\u", unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit));
    // The fallback "?" as a hex byte: some readers (pandoc) skip a whole word after \uN.
    fOut += "\\'3f";
    fDelimit = false;
  }

  void Word(std::string_view word) {
    fOut += word;
    fDelimit = true;
  }

  void Word(std::string_view word, int value) {
    fOut += word;
    char digits[12];
    char* p = digits + sizeof digits;
    const bool negative = value < 0;
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    fOut.append(p, static_cast<size_t>(digits + sizeof digits - p));
    fDelimit = true;
  }

  const TRichText& fText;
  std::string fOut;
  std::vector<FontKey> fFonts;  // in the order of the font table
  std::map<FontKey, int> fFontIndex;
  std::vector<TColour> fColours;  // the colour table after its automatic entry
  std::map<uint32_t, int> fColourIndex;
  int fLastFont = -1;
  int fLastColour = 0;
  int fSymbolFont = 0;
  CharState fState;
  bool fDelimit = false;  // a control word was written last and wants a space before text
};

}  // namespace

std::string WriteRtf(const TRichText& text) { return Writer(text).Run(); }

}  // namespace nv::rtf
