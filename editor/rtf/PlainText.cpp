#include "editor/rtf/PlainText.h"

namespace nv::rtf {

std::string PlainText(const TRichText& text, const TPlainTextOptions& options) {
  constexpr std::string_view kBreak = kLineBreak;
  size_t size = 0;
  for (const TParagraph& para : text.paragraphs) {
    for (const TRun& run : para.runs) size += run.text.size();
    size += options.lineEnd.size() + options.bulletPrefix.size();
  }
  std::string out;
  out.reserve(size);
  for (const TParagraph& para : text.paragraphs) {
    if (para.format.bullet) out += options.bulletPrefix;
    for (const TRun& run : para.runs) {
      std::string_view rest = run.text;
      for (size_t at; (at = rest.find(kBreak)) != std::string_view::npos;) {
        out += rest.substr(0, at);
        out += options.lineEnd;
        rest.remove_prefix(at + kBreak.size());
      }
      out += rest;
    }
    out += options.lineEnd;
  }
  return out;
}

}  // namespace nv::rtf
