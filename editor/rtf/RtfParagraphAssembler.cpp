#include "editor/rtf/RtfParagraphAssembler.h"

#include <iterator>
#include <optional>
#include <string>

#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr std::string_view kUsualBullet = "\u2022";

// The text of a marker without its blanks and tabs, and whether any of it is in a symbol font.
std::string MarkerText(const std::vector<TRun>& marker, bool& symbolFont) {
  symbolFont = false;
  std::string text;
  for (const TRun& run : marker) {
    for (size_t pos = 0; pos < run.text.size();) {
      const char32_t cp = text::DecodeUtf8(run.text, pos);
      if (cp == '\t' || cp == ' ' || cp == 0xA0) continue;
      text::AppendUtf8(text, cp);
      if (run.format.charset == kSymbolCharset) symbolFont = true;
    }
  }
  return text;
}

bool IsAsciiAlnum(char32_t cp) {
  return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}

// The glyph of a marker that is one bullet-like character, not a number or a letter: empty for
// the usual bullet (and any bullet of a symbol font); none when the marker is no bullet.
std::optional<std::string> BulletGlyph(const std::string& text, bool symbolFont) {
  if (text.empty()) return std::nullopt;
  size_t pos = 0;
  const char32_t cp = text::DecodeUtf8(text, pos);
  if (pos != text.size()) return std::nullopt;  // more than one character: a number such as "1."
  if (symbolFont || text == kUsualBullet) return std::string();
  if (IsAsciiAlnum(cp) && cp != 'o') return std::nullopt;
  return text;
}

// The numbering of a marker such as "1.", "a)", "(iv)" or "B"; none for other text.
std::optional<TNumbering> NumberingOf(std::string_view text) {
  while (!text.empty() && (text.front() == '(' || text.front() == '[')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == '.' || text.back() == ')' || text.back() == ']' || text.back() == ':'))
    text.remove_suffix(1);
  if (text.empty() || text.size() > 12) return std::nullopt;
  const auto all = [&](auto pred) {
    for (const char c : text)
      if (!pred(c)) return false;
    return true;
  };
  if (all([](char c) { return c >= '0' && c <= '9'; })) return TNumbering::Decimal;
  constexpr std::string_view kLowerRoman = "ivxlcdm";
  constexpr std::string_view kUpperRoman = "IVXLCDM";
  if (all([&](char c) { return kLowerRoman.find(c) != std::string_view::npos; }) &&
      (text.size() > 1 || text == "i"))
    return TNumbering::LowerRoman;
  if (all([&](char c) { return kUpperRoman.find(c) != std::string_view::npos; }) &&
      (text.size() > 1 || text == "I"))
    return TNumbering::UpperRoman;
  if (text.size() <= 2 && all([](char c) { return c >= 'a' && c <= 'z'; }))
    return TNumbering::LowerLetter;
  if (text.size() <= 2 && all([](char c) { return c >= 'A' && c <= 'Z'; }))
    return TNumbering::UpperLetter;
  return std::nullopt;
}

// Appends `utf8` with every line break as "\n".
void AppendPlain(std::string& out, std::string_view utf8) {
  constexpr std::string_view kBreak = kLineBreak;
  for (size_t at; (at = utf8.find(kBreak)) != std::string_view::npos;) {
    out.append(utf8.substr(0, at));
    out += '\n';
    utf8.remove_prefix(at + kBreak.size());
  }
  out.append(utf8);
}

}  // namespace

void TParagraphAssembler::AppendObject(TObject object, TCharFormat format) {
  fPara.runs.push_back(
      TRun{{}, std::move(format), std::make_shared<const TObject>(std::move(object))});
  fDirty = true;
}

void TParagraphAssembler::AppendObjectText() {
  fTextContent = true;
  fDirty = true;
}

// Decides whether the paragraph ending with `list` is a list item, which `f` then says;
// returns true when its marker stays as its first text.
bool TParagraphAssembler::KeepsMarker(TParagraphFormat& f, const TPnList& list) const {
  f.bullet = false;
  f.numbering = TNumbering::None;
  f.bulletGlyph.clear();
  bool symbolFont = false;
  const std::string marker = MarkerText(fMarker, symbolFont);
  bool keepMarker = !fMarker.empty();
  if (list.kind == PnKind::Bullet) {
    f.bullet = true;
    f.bulletGlyph = list.glyph;
    keepMarker = false;
  } else if (list.kind == PnKind::Numbered) {
    f.numbering = list.numbering;
    keepMarker = false;
  } else if (const auto glyph = BulletGlyph(marker, symbolFont)) {
    f.bullet = true;
    f.bulletGlyph = *glyph;
    keepMarker = false;
  } else if (const auto numbering = NumberingOf(marker)) {
    f.numbering = *numbering;
    keepMarker = false;
  }
  return keepMarker;
}

void TParagraphAssembler::EndParagraph(const TParagraphFormat& format, const TPnList& list) {
  if (fTextOnly) return EndParagraphText(list, false);
  fPara.format = format;
  TParagraphFormat& f = fPara.format;
  const bool keepMarker = KeepsMarker(f, list);
  if (!f.bullet && f.numbering == TNumbering::None) f.listLevel = 0;
  if (keepMarker) {
    fPara.runs.insert(fPara.runs.begin(), std::make_move_iterator(fMarker.begin()),
                      std::make_move_iterator(fMarker.end()));
  }
  fDoc.paragraphs.push_back(std::move(fPara));
  fPara = {};
  fMarker.clear();
  fDirty = true;
}

void TParagraphAssembler::AppendText(std::string_view utf8) {
  fTextContent = true;
  fLastRuns = nullptr;  // as if the text had runs: a marker's next text asks for its format
  AppendPlain(fText, utf8);
}

// The paragraph's text is in fText already; a marker that stays goes before it, and a cell's
// last paragraph ends in a tab until its row ends.
void TParagraphAssembler::EndParagraphText(const TPnList& list, bool cell) {
  TParagraphFormat f;
  if (KeepsMarker(f, list)) {
    std::string marker;
    for (const TRun& run : fMarker) AppendPlain(marker, run.text);
    fText.insert(fParaStart, marker);
  }
  fText += cell ? '\t' : '\n';
  fParaStart = fText.size();
  fCellOpen = cell;
  fTextContent = false;
  fMarker.clear();
  fDirty = true;
}

void TParagraphAssembler::EndCell(TParagraphFormat format, const TPnList& list) {
  if (fTextOnly) return EndParagraphText(list, true);
  format.inTable = true;
  EndParagraph(format, list);
  fDoc.paragraphs.back().tableEnd.cell = true;
}

void TParagraphAssembler::EndRow(const TParagraphFormat& format, const TPnList& list,
                                 const std::vector<int>& edges) {
  if (HasContent()) EndCell(format, list);
  if (fTextOnly) {
    if (fCellOpen) fText.back() = '\n';  // the tab that ended the row's last cell
    fCellOpen = false;
    return;
  }
  if (fDoc.paragraphs.empty() || !fDoc.paragraphs.back().format.inTable) return;
  TTableEnd& end = fDoc.paragraphs.back().tableEnd;
  end.row = true;
  end.cellEdges = edges;
}

}  // namespace nv::rtf
