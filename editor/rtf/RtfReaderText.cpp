// The characters of an RTF document as the reader takes them in (see RtfDocumentReader.h):
// escaped symbols, \'hh and 8-bit bytes in their code page, \uN, and runs of one format.
#include <optional>
#include <string>

#include "editor/rtf/RtfDocumentReader.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The character of an escaped symbol (\\, \{, \}, \~, \-, \_, \ and a tab); 0 for others.
char32_t SymbolCharacter(char c) {
  switch (c) {
    case '\\':
    case '{':
    case '}':
    case '\t':
      return static_cast<char32_t>(c);
    case '~':
      return 0xA0;
    case '-':
      return 0xAD;
    case '_':
      return 0x2011;
    default:
      return 0;
  }
}

// The script of the last character of `utf8` that has one.
std::optional<TScript> LastScript(std::string_view utf8) {
  size_t end = utf8.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    size_t pos = start;
    if (const auto script = ScriptOf(text::DecodeUtf8(utf8, pos))) return script;
    end = start;
  }
  return std::nullopt;
}

}  // namespace

// ---- tokens of text

void TRtfDocumentReader::HexByte(char byte) {
  if (fStack.empty() || Skipped(fStack.back().dest)) return;
  if (fSkip > 0) {
    --fSkip;
    return;
  }
  AddByte(byte);
}

void TRtfDocumentReader::Symbol(char c) {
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
  if ((c == '\\' || c == '{' || c == '}') && !fBytes.Empty()) {
    FlushBytes(true);
    if (!fBytes.Empty()) {  // an escaped trail byte of a double-byte character
      fBytes.Add(c);
      FlushBytes(false);
      return;
    }
  }
  FlushBytes(false);
  if (c == '\r' || c == '\n') {
    if (fStack.back().dest == TDest::Text) EndParagraph(fStack.back());
  } else if (const char32_t cp = SymbolCharacter(c)) {
    EmitCodePoint(cp);
  }
}

// Characters between control words, groups and line ends.
void TRtfDocumentReader::Text(std::string_view text) {
  fStar = false;
  if (fStack.empty() || Skipped(fStack.back().dest)) return;
  if (fStack.back().dest == TDest::Picture) {
    if (!fTextOnly) fPicture.Hex(text);
    return;
  }
  size_t pos = 0;
  while (pos < text.size()) pos = Literal(text, pos);
}

// Takes in the character of `text` at `pos`, or a run of plain ones; returns where the rest
// begins.
size_t TRtfDocumentReader::Literal(std::string_view text, size_t pos) {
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
  if (!fBytes.Empty()) {
    FlushBytes(true);
    if (!fBytes.Empty()) {  // a double-byte lead byte: a printable byte may be its trail
      if (b >= 0x40 && b < 0x7F) {
        fBytes.Add(c);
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
  const TDest dest = fStack.back().dest;
  if (dest == TDest::Text || dest == TDest::Marker || dest == TDest::FieldInstruction ||
      dest == TDest::BulletGlyph) {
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
  TableText(c);
  return pos;
}

// A character of the font or colour table: a face's name, or the ';' that ends an entry.
void TRtfDocumentReader::TableText(char c) {
  const TDest dest = fStack.back().dest;
  if (dest == TDest::FontTable) {
    if (c == ';') {
      fFonts.Commit();
    } else if (TFontEntry* font = PendingFont()) {
      font->name += c;
    }
  } else if (dest == TDest::ColourTable && c == ';') {
    fColours.EndEntry();
  }
}

// ---- fonts and bytes

TFontEntry* TRtfDocumentReader::PendingFont() {
  return fStack.back().dest == TDest::FontTable ? fFonts.Pending() : nullptr;
}

// The font of the current text; a \pn group's text is in its \pnf font.
const TFontEntry* TRtfDocumentReader::CurrentFont() const {
  const TGroupState& s = fStack.back();
  if (s.dest == TDest::BulletGlyph && s.pnFont >= 0) return fFonts.Find(s.pnFont);
  return fFonts.Find(s.chars.font >= 0 ? s.chars.font : fDeff);
}

// The font of the current text of `script`: the one its associated properties name, if any.
const TFontEntry* TRtfDocumentReader::FontOf(TScript script) const {
  const TAssociated* a = fStack.back().chars.AssociatedOf(script);
  if (a && a->font >= 0) {
    if (const TFontEntry* associated = fFonts.Find(a->font)) return associated;
  }
  return CurrentFont();
}

// Bytes take the code page of the font of the script that \dbch or \rtlch named, as older
// Word files give the face of Hebrew and Arabic text only with \af.
int TRtfDocumentReader::CurrentCodePage() const {
  if (fStack.back().dest == TDest::FontTable) {
    const TFontEntry* pending = fFonts.Pending();
    return pending ? TRtfFontTable::CodePageOf(*pending, fDocCodePage) : fDocCodePage;
  }
  const TFontEntry* font = FontOf(fStack.back().chars.script);
  return font ? TRtfFontTable::CodePageOf(*font, fDocCodePage) : fDocCodePage;
}

void TRtfDocumentReader::AddByte(char byte) {
  if (fBytes.Empty()) fBytes.Begin(CurrentCodePage());
  fBytes.Add(byte);
}

// Decodes the bytes gathered from \'hh and 8-bit characters. With `keepIncomplete`, a
// trailing lead byte stays for the trail byte that may follow as a plain character.
void TRtfDocumentReader::FlushBytes(bool keepIncomplete) {
  if (!fBytes.Empty()) Emit(fBytes.Decode(keepIncomplete));
}

void TRtfDocumentReader::Unicode(int value) {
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
  const TDest dest = fStack.empty() ? TDest::Skip : fStack.back().dest;
  if (cp >= 0xF020 && cp <= 0xF0FF && (dest == TDest::Text || dest == TDest::Marker)) {
    const TFontEntry* font = CurrentFont();
    if (font && font->charset == kSymbolCharset)
      cp = text::Cp1252ToUnicode(static_cast<unsigned char>(cp));
  }
  EmitCodePoint(cp);
}

// ---- text of the page

void TRtfDocumentReader::EmitCodePoint(char32_t cp) {
  std::string utf8;  // short enough to stay in place
  text::AppendUtf8(utf8, cp);
  Emit(utf8);
}

void TRtfDocumentReader::Emit(std::string_view utf8) {
  if (utf8.empty() || fStack.empty()) return;
  if (fHighSurrogate != 0) {
    fHighSurrogate = 0;
    EmitCodePoint(kReplacement);
  }
  const TGroupState& s = fStack.back();
  switch (s.dest) {
    case TDest::Text:
      fBodyBegun = true;
      ++fContent;
      EmitByScript(TTarget::Text, utf8);
      break;
    case TDest::Marker:
      EmitByScript(TTarget::Marker, utf8);
      break;
    case TDest::FontTable:
      if (TFontEntry* font = fFonts.Pending()) font->name.append(utf8);
      break;
    case TDest::FieldInstruction:
      fFields[s.field].append(utf8);
      break;
    case TDest::BulletGlyph:
      if (TGroupState* paragraph = Outer(2)) {
        const TFontEntry* font = CurrentFont();
        // A symbol font's glyph shows as the usual bullet.
        if (!(font && font->charset == kSymbolCharset) && utf8 != "\u2022")
          paragraph->pn.glyph.append(utf8);
      }
      break;
    default:
      break;
  }
}

// The character format may have changed. Characters common to all scripts that follow take
// the Latin properties until a character of another script.
void TRtfDocumentReader::FormatChanged() {
  fParagraphs.FormatChanged();
  fScript = TScript::Latin;
}

// Appends text in pieces of one script when associated properties are set, so that each
// piece takes the face, size and weight of its script.
void TRtfDocumentReader::EmitByScript(TTarget target, std::string_view utf8) {
  const TCharState& chars = fStack.back().chars;
  if (fTextOnly && target == TTarget::Text) {
    // No pieces without formats; the script is still that of the text last appended, which
    // a list marker after it takes up.
    fScript = chars.eastAsian.Set() || chars.complex.Set() ? LastScript(utf8).value_or(fScript)
                                                           : TScript::Latin;
    fParagraphs.Append(target, utf8, [this] { return CurrentFormat(); });
    return;
  }
  if (!chars.eastAsian.Set() && !chars.complex.Set()) {
    if (fScript != TScript::Latin) FormatChanged();
    fParagraphs.Append(target, utf8, [this] { return CurrentFormat(TScript::Latin); });
    return;
  }
  size_t start = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t at = pos;
    const std::optional<TScript> script = ScriptOf(text::DecodeUtf8(utf8, pos));
    if (!script || *script == fScript) continue;
    if (at > start) AppendInScript(target, utf8.substr(start, at - start));
    start = at;
    fScript = *script;
    fParagraphs.FormatChanged();
  }
  AppendInScript(target, utf8.substr(start));
}

void TRtfDocumentReader::AppendInScript(TTarget target, std::string_view utf8) {
  if (utf8.empty()) return;
  const TScript script = fScript;
  fParagraphs.Append(target, utf8, [this, script] { return CurrentFormat(script); });
}

// The format of text of `script` in the current group.
TCharFormat TRtfDocumentReader::CurrentFormat(TScript script) const {
  const TGroupState& s = fStack.back();
  TCharFormat f =
      CharFormatOf(s.chars, s.chars.AssociatedOf(script), FontOf(script), fDocCharset, fColours);
  if (s.fieldResult) f.field = std::string(TrimBlanks(fFields[s.field]));
  return f;
}

}  // namespace nv::rtf
