#include "editor/rtf/RtfParagraphAssembler.h"

#include <iterator>
#include <string>

#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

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

}  // namespace

void TParagraphAssembler::EndParagraph(const TParagraphFormat& format, PnKind pn) {
  fCellTab = false;
  fPara.format = format;
  bool bullet = false;
  if (pn == PnKind::Bullet) {
    bullet = true;
  } else if (pn == PnKind::None) {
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

}  // namespace nv::rtf
