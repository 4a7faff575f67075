/*
 * Turns a rich text into an RTF document in two passes. The first collects the fonts and colours
 * in use, since their tables stand in the header and the body refers to them by index. The second
 * writes the paragraphs, and within them the runs, emitting a control word only where the wanted
 * format differs from the state that the output so far leaves in force. That remembered state has
 * to follow the RTF groups, and a flag records whether the last control word still needs a space
 * before text.
 */
#include "editor/rtf/RtfWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "editor/rtf/CodePage.h"
#include "editor/rtf/Script.h"
#include "editor/rtf/TableLayout.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr int kMaxSizeHalfPoints = 3276;  // what rich-edit controls and our reader take

// Fonts that agree in all four fields share one table entry. The name is only a view, into the
// text being written, the options or a static format, so its owner must outlive the key.
struct FontKey {
  std::string_view name;
  TFontFamily family;
  TFontPitch pitch;
  int charset;
  friend bool operator==(const FontKey&, const FontKey&) = default;
  friend auto operator<=>(const FontKey&, const FontKey&) = default;
};

constexpr size_t kHexLine = 128;  // hex digits per line of picture data

// The default character set (1) means "the reader's code page"; our bytes are Windows-1252.
int WrittenCharset(int charset) { return charset == kDefaultCharset ? kAnsiCharset : charset; }

// An empty name stands for the default font. The character set is converted here already, so that
// formats with character sets 0 and 1 but otherwise the same font do not produce two entries.
FontKey KeyOf(const TCharFormat& f, std::string_view defaultName) {
  return {f.fontName.empty() ? defaultName : std::string_view(f.fontName), f.fontFamily,
          f.fontPitch, WrittenCharset(f.charset)};
}

// Which scripts a run's text holds, besides Latin.
struct Scripts {
  bool eastAsian = false;
  bool complex = false;
};

// ASCII bytes are skipped without decoding. For the others, DecodeUtf8 moves the position past the
// character it returns, which is what advances the loop.
Scripts ScriptsOf(std::string_view utf8) {
  Scripts scripts;
  for (size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const auto script = ScriptOf(text::DecodeUtf8(utf8, pos));
    scripts.eastAsian = scripts.eastAsian || script == TScript::EastAsian;
    scripts.complex = scripts.complex || script == TScript::Complex;
  }
  return scripts;
}

// The associated properties in force for one script.
struct AssociatedState {
  int font = -1;  // -1: not yet written
  int size = -1;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const AssociatedState&, const AssociatedState&) = default;
};

std::string_view NumberingWord(TNumbering numbering) {
  switch (numbering) {
    case TNumbering::LowerLetter:
      return "\\pnlcltr";
    case TNumbering::UpperLetter:
      return "\\pnucltr";
    case TNumbering::LowerRoman:
      return "\\pnlcrm";
    case TNumbering::UpperRoman:
      return "\\pnucrm";
    default:
      return "\\pndec";
  }
}

// Works greedily from the largest value down, with pairs such as "cm" and "iv" as entries of their
// own: 1994 gives m, cm, xc, iv. Zero or a negative number gives an empty string.
std::string Roman(int n, bool upper) {
  static constexpr std::pair<int, const char*> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, digits] : kDigits) {
    for (; n >= value; n -= value) out += digits;
  }
  if (upper) {
    for (char& c : out) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The shown number of the `n`th item (from 1) of a list numbered so.
std::string ItemNumber(int n, TNumbering numbering) {
  switch (numbering) {
    case TNumbering::LowerLetter:
    case TNumbering::UpperLetter: {
      std::string letters;
      // Letters count without a zero, hence the v - 1: item 26 is z and 27 is aa. For 28, (28 - 1)
      // % 26 = 1 gives b, then v becomes 27 / 26 = 1 and gives a in front, so "ab".
      for (int v = n; v > 0; v = (v - 1) / 26)
        letters.insert(
            letters.begin(),
            static_cast<char>((numbering == TNumbering::LowerLetter ? 'a' : 'A') + (v - 1) % 26));
      return letters;
    }
    case TNumbering::LowerRoman:
    case TNumbering::UpperRoman:
      // There is no Roman digit above 1000, so later items repeat the numeral of 3999 instead of
      // growing a longer and longer row of m's.
      return Roman(std::min(n, 3999), numbering == TNumbering::UpperRoman);
    default:
      return std::to_string(n);
  }
}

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
  // Zero is the automatic colour, which is also what RTF starts with, so no \cf is written until a
  // run has a colour.
  int colour = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int background = 0;
  TVerticalPosition vertical = TVerticalPosition::Baseline;
  bool smallCaps = false;
  bool allCaps = false;
  bool hidden = false;
  AssociatedState eastAsian;
  AssociatedState complex;
};

// Good for a single call of Run, which moves the output away and leaves the tables and the
// counters filled.
class Writer {
 public:
  Writer(const TRichText& text, const TRtfWriteOptions& options)
      : fText(text), fDefaultFont(options.defaultFontName) {}

  std::string Run() {
    size_t textSize = 0;
    for (const TParagraph& para : fText.paragraphs) {
      for (const TRun& run : para.runs) textSize += run.text.size();
    }
    fOut.reserve(textSize + textSize / 8 + 32 * fText.paragraphs.size() + 256);
    // Must come before the header. A font or colour first met while the body is written would get
    // an index that the finished tables do not contain.
    CollectTables();
    WriteHeader();
    const auto& paragraphs = fText.paragraphs;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      const TParagraph& para = paragraphs[i];
      const TParagraph* previous = i > 0 ? &paragraphs[i - 1] : nullptr;
      // A row starts at a table paragraph whose predecessor is outside a table or ended a row.
      // Further paragraphs of the same row get no second \trowd.
      if (para.format.inTable && (!previous || !previous->format.inTable || previous->tableEnd.row))
        WriteRowDefinition(i);
      // Paragraph properties stay in force after \par, so they are written again only when the
      // format differs from that of the paragraph before.
      WriteParagraphStart(para, !previous || !(previous->format == para.format));
      for (const TRun& run : para.runs) {
        // CollectTables skips runs by the same condition. If the two differed, a run could be
        // written whose font is not in the table.
        if (run.text.empty() && !run.object) continue;
        // The field group has to be open before the format is written, because formatting set
        // inside a group ends with it.
        if (run.format.field != fField) SwitchField(run.format.field);
        WriteFormat(run.format, run.object ? Scripts{} : ScriptsOf(run.text));
        if (run.object) {
          WriteObject(*run.object);
        } else {
          WriteText(run.text, IsCp1252Charset(run.format.charset));
        }
      }
      // A field group must not stay open across \par. If the same instruction goes on in the next
      // paragraph, it is written there as a second field.
      SwitchField({});
      const bool inTable = para.format.inTable;
      // Inside a table, a paragraph that does not end its cell gets \par, so a cell can hold
      // several paragraphs.
      Word(inTable && para.tableEnd.cell ? "\\cell" : "\\par");
      if (inTable && para.tableEnd.row) Word("\\row");
      fOut += "\r\n";
      // The line end already separates the last control word from what follows; a space here would
      // become text.
      fDelimit = false;
    }
    fOut += '}';
    return std::move(fOut);
  }

 private:
  int FontIndex(const TCharFormat& format) {
    const FontKey key = KeyOf(format, fDefaultFont);
    // Neighbouring runs tend to share a font, so the last result is tried before the map. An index
    // is the key's position in fFonts, and entries are only appended, so indices given out earlier
    // stay valid.
    if (fLastFont >= 0 && fFonts[fLastFont] == key) return fLastFont;
    const auto [it, added] = fFontIndex.try_emplace(key, static_cast<int>(fFonts.size()));
    if (added) fFonts.push_back(key);
    return fLastFont = it->second;
  }

  // 0 for the automatic colour, otherwise the colour's place in the table.
  int ColourIndex(const std::optional<TColour>& colour) {
    if (!colour) return 0;
    if (fLastColour > 0 && fColours[fLastColour - 1] == *colour) return fLastColour;
    // Packs the colour into one number as the map key: red 255, green 128, blue 0 gives 0xFF8000.
    const uint32_t rgb =
        (uint32_t{colour->red} << 16) | (uint32_t{colour->green} << 8) | colour->blue;
    // The place is one more than the position in fColours, because place 0 belongs to the
    // automatic entry.
    const auto [it, added] = fColourIndex.try_emplace(rgb, static_cast<int>(fColours.size() + 1));
    if (added) fColours.push_back(*colour);
    return fLastColour = it->second;
  }

  void CollectTables() {
    bool bullets = false;
    bool glyphs = false;
    for (const TParagraph& para : fText.paragraphs) {
      bullets = bullets || para.format.bullet;
      glyphs = glyphs || para.format.numbering != TNumbering::None ||
               (para.format.bullet && !para.format.bulletGlyph.empty());
      for (const TRun& run : para.runs) {
        if (run.text.empty() && !run.object) continue;
        FontIndex(run.format);
        ColourIndex(run.format.colour);
        ColourIndex(run.format.background);
      }
    }
    // With no written run at all the table would be empty, and \deff0 needs an entry to refer to.
    // List numbers and custom bullets use this font as well.
    if (fFonts.empty() || glyphs) fGlyphFont = FontIndex(TCharFormat{});
    if (bullets) {
      // Static because the font key keeps only a view of the name, which is read again when the
      // header is written; a local format would be gone by then.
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
    fOut += "{\\rtf1\\ansi\\ansicpg1252\\deff0";
    WriteFontTable();
    if (!fColours.empty()) WriteColourTable();
    Word("\\viewkind4");
    Word("\\uc1");
  }

  void WriteFontTable() {
    fOut += "{\\fonttbl";
    for (size_t i = 0; i < fFonts.size(); ++i) {
      const FontKey& font = fFonts[i];
      fOut += "{";
      Word("\\f", static_cast<int>(i));
      Word(FamilyWord(font.family));
      // The number is the enumerator's own value, so the values of TFontPitch have to match those
      // of \fprq, where 1 is fixed and 2 is variable.
      if (font.pitch != TFontPitch::Default) Word("\\fprq", static_cast<int>(font.pitch));
      Word("\\fcharset", font.charset);
      fOut += ' ';
      // The space just written has ended the control word. With the flag still set, a second space
      // would go out and become part of the font name.
      fDelimit = false;
      WriteFontName(font);
      fOut += ";}";
      fDelimit = false;
    }
    fOut += "}\r\n";
  }

  void WriteFontName(const FontKey& font) {
    for (size_t pos = 0; pos < font.name.size();) {
      const char32_t cp = text::DecodeUtf8(font.name, pos);
      if (cp == ';') {
        WriteUnicodeUnit(';');  // a literal semicolon would end the name
      } else {
        WriteChar(cp, IsCp1252Charset(font.charset));
      }
    }
  }

  void WriteColourTable() {
    // The semicolon right after the keyword is the empty entry 0, the automatic colour.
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

  // \trowd and the cell edges of the row that begins at paragraph `first`.
  void WriteRowDefinition(size_t first) {
    Word("\\trowd");
    const TTableLayout table = TableAt(fText, first);
    // The edges are optional: without them the row is announced by \trowd alone. Edges 100 and 200
    // give \cellx100\cellx200.
    if (!table.rows.empty() && table.rows.front().cellEdges) {
      for (const int edge : *table.rows.front().cellEdges) Word("\\cellx", edge);
    }
  }

  void WriteParagraphStart(const TParagraph& para, bool changed) {
    const TParagraphFormat& format = para.format;
    const bool list = format.bullet || format.numbering != TNumbering::None;
    // Has to run before the marker is written, which shows the number counted here. It runs for
    // unnumbered paragraphs too, since they can end a list.
    UpdateNumbers(format);
    if (changed) {
      // Clears what the previous paragraph left in force, so the lines below need to write only
      // values that differ from the defaults.
      Word("\\pard");
      if (format.inTable) Word("\\intbl");
      if (list) {
        WriteListMarker(format);
        WriteListDefinition(format);
      }
      if (list && format.listLevel != 0) Word("\\ilvl", format.listLevel);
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
    } else if (list) {
      // The list properties carry over by themselves, but the marker text does not: it belongs to
      // one item and is needed again for each.
      WriteListMarker(format);
    }
  }

  // Counts the items of numbered lists, per level; any other paragraph ends them.
  void UpdateNumbers(const TParagraphFormat& format) {
    if (format.numbering == TNumbering::None) {
      // Bullets leave the counters alone, so a numbered list can go on after bulleted items in
      // between: 1, bullet, 2. A paragraph that is neither sets all levels back.
      if (!format.bullet) fNumbers.fill(0);
      return;
    }
    // The level indexes the array, so a value outside the range is brought to the nearest valid
    // level.
    const auto level = static_cast<size_t>(std::clamp(format.listLevel, 0, kMaxListLevel));
    ++fNumbers[level];
    // A new item restarts the levels below it. Items at levels 0, 1, 1, 0, 1 are numbered 1, 1, 2,
    // 2, 1.
    for (size_t deeper = level + 1; deeper < fNumbers.size(); ++deeper) fNumbers[deeper] = 0;
  }

  // The marker that readers without lists show: the bullet or the item's number, and a tab.
  void WriteListMarker(const TParagraphFormat& format) {
    fOut += "{\\pntext";
    if (format.bullet && format.bulletGlyph.empty()) {
      Word("\\f", fSymbolFont);
      fOut += "\\'b7";
    } else {
      Word("\\f", fGlyphFont);
      if (format.bullet) {
        WriteText(format.bulletGlyph, true);
      } else {
        const auto level = static_cast<size_t>(std::clamp(format.listLevel, 0, kMaxListLevel));
        WriteText(ItemNumber(fNumbers[level], format.numbering) + ".", true);
      }
    }
    fOut += "\\tab}";
    fDelimit = false;
  }

  void WriteListDefinition(const TParagraphFormat& format) {
    if (format.bullet) {
      fOut += "{\\*\\pn\\pnlvlblt";
      const bool usual = format.bulletGlyph.empty();
      Word("\\pnf", usual ? fSymbolFont : fGlyphFont);
      Word("\\pnindent0");
      fOut += "{\\pntxtb";
      // The keyword was appended directly and not through Word, so the flag is set by hand.
      // Otherwise a glyph that is a letter would run into \pntxtb and change its name.
      fDelimit = true;
      if (usual) {
        fOut += "\\'b7";
      } else {
        WriteText(format.bulletGlyph, true);
      }
      fOut += "}}";
    } else {
      fOut += "{\\*\\pn\\pnlvlbody";
      Word("\\pnf", fGlyphFont);
      Word("\\pnindent0");
      Word("\\pnstart1");
      Word(NumberingWord(format.numbering));
      // The space only ends the control word. The text after the number is the full stop, the same
      // that WriteListMarker adds to its fallback number.
      fOut += "{\\pntxta .}}";
    }
    fDelimit = false;
  }

  // Closes the field being written, if any, and opens the one of `instruction`, if any.
  void SwitchField(const std::string& instruction) {
    if (!fField.empty()) {
      // One brace closes the result group, the other the field itself.
      fOut += "}}";
      fDelimit = false;
      // On the closing brace a reader returns to the format from before the group. Without the
      // same step here, a bold set inside the field would be taken as still in force and left out
      // of the text after it.
      fState = fStateBeforeField;
    }
    fField = instruction;
    if (instruction.empty()) return;
    fOut += "{\\field{\\*\\fldinst ";
    fDelimit = false;
    WriteText(instruction, false);  // as \uN: the font in force may have any code page
    fOut += "}{\\fldrslt ";
    fDelimit = false;
    // Saved after the instruction and before the first run of the result, so it describes the
    // format outside the field.
    fStateBeforeField = fState;
  }

  void WriteObject(const TObject& object) {
    // Stored RTF takes precedence over the picture and goes out unchanged. An object with neither
    // adds nothing to the output.
    if (!object.rtf.empty() || !object.picture) {
      fOut += object.rtf;
      fDelimit = false;
      return;
    }
    const TPicture& picture = *object.picture;
    fOut += "{\\pict";
    Word(picture.format == TPictureFormat::Jpeg ? "\\jpegblip" : "\\pngblip");
    Word("\\picw", picture.pixelWidth);
    Word("\\pich", picture.pixelHeight);
    if (picture.goalWidth > 0) Word("\\picwgoal", picture.goalWidth);
    if (picture.goalHeight > 0) Word("\\pichgoal", picture.goalHeight);
    if (picture.scaleX != 100) Word("\\picscalex", picture.scaleX);
    if (picture.scaleY != 100) Word("\\picscaley", picture.scaleY);
    const std::string& data = picture.data;
    // Two digits per byte, a line end for each full 64 bytes, and a little for the first line end
    // and the brace. For 200 bytes this reserves 410 characters, of which 409 are used.
    fOut.reserve(fOut.size() + data.size() * 2 + data.size() / (kHexLine / 2) * 2 + 4);
    for (size_t i = 0; i < data.size(); ++i) {
      // The line end before the first byte is needed, not just tidy: without it the first hex
      // digits would run into the number of the control word before them.
      if (i % (kHexLine / 2) == 0) fOut += "\r\n";
      const auto byte = static_cast<unsigned char>(data[i]);
      fOut += kHex[byte >> 4];
      fOut += kHex[byte & 15];
    }
    fOut += '}';
    fDelimit = false;
  }

  // Each property is compared with fState, and the assignment inside the call updates it together
  // with the output. A property added here also needs a field in CharState; without one its
  // changes cannot be detected.
  void WriteFormat(const TCharFormat& f, Scripts scripts) {
    const int font = FontIndex(f);
    if (font != fState.font) Word("\\f", fState.font = font);
    // A size of 0 or below becomes 1, since the reader ignores \fs0 and would keep the size of the
    // text before.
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
    const int background = ColourIndex(f.background);
    if (background != fState.background) Word("\\highlight", fState.background = background);
    // The three positions exclude each other, so going from superscript to subscript needs only
    // \sub.
    if (f.vertical != fState.vertical) {
      fState.vertical = f.vertical;
      Word(f.vertical == TVerticalPosition::Superscript ? "\\super"
           : f.vertical == TVerticalPosition::Subscript ? "\\sub"
                                                        : "\\nosupersub");
    }
    if (f.smallCaps != fState.smallCaps)
      Word((fState.smallCaps = f.smallCaps) ? "\\scaps" : "\\scaps0");
    if (f.allCaps != fState.allCaps) Word((fState.allCaps = f.allCaps) ? "\\caps" : "\\caps0");
    if (f.hidden != fState.hidden) Word((fState.hidden = f.hidden) ? "\\v" : "\\v0");
    // East Asian and complex scripts take their font, size, bold and italic from the associated
    // words, not from \f, \fs, \b and \i. The same values are therefore repeated for them, but
    // only when the run holds such characters and the values last written for that script differ.
    const AssociatedState associated{font, size, f.bold, f.italic};
    if (scripts.eastAsian && !(fState.eastAsian == associated)) {
      Word("\\dbch");
      WriteAssociated(fState.eastAsian = associated);
      // Returns to the Latin side, so that the words after it do not apply to the script just
      // described.
      Word("\\loch");
    }
    if (scripts.complex && !(fState.complex == associated)) {
      Word("\\rtlch");
      WriteAssociated(fState.complex = associated);
      Word("\\ltrch");
    }
  }

  // The associated properties of the script that \dbch or \rtlch has just named.
  void WriteAssociated(const AssociatedState& a) {
    Word("\\af", a.font);
    Word("\\afs", a.size);
    Word(a.bold ? "\\ab" : "\\ab0");
    Word(a.italic ? "\\ai" : "\\ai0");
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
      // The decoder has already passed the CR, so skipping it leaves the LF to write the one
      // \line.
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
    // The parameter is a signed 16-bit number, so units from 0x8000 up become negative: 0xF0B7 is
    // written as -3913.
    Word("\\u", unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit));
    // The fallback "?" as a hex byte: some readers (pandoc) skip a whole word after \uN.
    fOut += "\\'3f";
    fDelimit = false;
  }

  // The separating space is not written yet, because a following control word, brace or hex byte
  // needs none. Code that appends to fOut directly has to set the flag to suit what it wrote.
  void Word(std::string_view word) {
    fOut += word;
    fDelimit = true;
  }

  void Word(std::string_view word, int value) {
    fOut += word;
    // Long enough for the longest int, the 11 characters of -2147483648.
    char digits[12];
    char* p = digits + sizeof digits;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int, whose positive counterpart
    // does not fit an int.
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

  // Refers to the caller's text without copying it, so the text must live and stay unchanged until
  // Run returns.
  const TRichText& fText;
  std::string_view fDefaultFont;
  std::string fOut;
  std::vector<FontKey> fFonts;  // in the order of the font table
  std::map<FontKey, int> fFontIndex;
  std::vector<TColour> fColours;  // the colour table after its automatic entry
  std::map<uint32_t, int> fColourIndex;
  int fLastFont = -1;
  int fLastColour = 0;
  int fSymbolFont = 0;
  int fGlyphFont = 0;  // a plain font for list markers that are no symbol
  std::array<int, kMaxListLevel + 1> fNumbers{};  // the item numbers of each list level
  std::string fField;                             // the instruction of the field being written
  CharState fStateBeforeField;
  CharState fState;
  bool fDelimit = false;  // a control word was written last and wants a space before text
};

}  // namespace

// The writer and its views of the text and options end with this call, so only the finished string
// is left to the caller.
std::string WriteRtf(const TRichText& text, const TRtfWriteOptions& options) {
  return Writer(text, options).Run();
}

}  // namespace nv::rtf
