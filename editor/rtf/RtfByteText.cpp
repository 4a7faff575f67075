/*
 * Turns the gathered bytes into UTF-8 with uniform line breaks. Decode empties the buffer, except
 * for a cut-off tail it was told to keep, and returns a view of fText that the next call
 * overwrites.
 */
#include "editor/rtf/RtfByteText.h"

#include "editor/rtf/RichText.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

}  // namespace

std::string_view TRtfByteText::Decode(bool keepIncomplete) {
  fText.clear();
  if (fBytes.empty()) return fText;
  const size_t rest = fDecoder.Decode(fCodePage, fBytes, fText);
  if (rest > 0 && keepIncomplete) {
    fBytes.erase(0, fBytes.size() - rest);
  } else {
    if (rest > 0) text::AppendUtf8(fText, kReplacement);
    fBytes.clear();
  }
  // \xE2 is the first UTF-8 byte of U+2029. Other characters share it, so a match only means that
  // the slower pass is worth making.
  if (fText.find_first_of("\r\n\xE2") != std::string::npos) fText = LineBreaksUnified(fText);
  return fText;
}

}  // namespace nv::rtf
