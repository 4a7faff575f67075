/*
 * Flattens rich text to UTF-8 and splits 8-bit text into unformatted paragraphs. With the default
 * line end, a line break inside a paragraph is written like a paragraph's end, so ReadPlainText
 * gives it back as two paragraphs.
 */
#include "editor/rtf/PlainText.h"

#include "platform/text/AnsiText.h"

namespace nv::rtf {

std::string PlainText(const TRichText& text, const TPlainTextOptions& options) {
  constexpr std::string_view kBreak = kLineBreak;
  // Only sizes the reservation; the string still grows if line breaks need more.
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
    // A row of the cells a and b comes out as "a", a tab, "b" and the line end.
    const bool cellBeforeAnother = para.format.inTable && para.tableEnd.cell && !para.tableEnd.row;
    out += cellBeforeAnother ? std::string_view("\t") : options.lineEnd;
  }
  return out;
}

TRichText ReadPlainText(std::string_view bytes) {
  constexpr std::string_view kParagraphSeparator = "\u2029";
  const std::string utf8 = text::AnsiToUtf8(bytes);
  TRichText doc;
  size_t start = 0;
  // Stops once the input is used up, so "a\n" gives one paragraph, "a\n\nb" three and empty input
  // none.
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
    // An empty line becomes a paragraph without runs, the form the model gives it.
    if (end > start) para.runs.push_back(TRun{utf8.substr(start, end - start), {}});
    doc.paragraphs.push_back(std::move(para));
    start = next;
  }
  return doc;
}

}  // namespace nv::rtf
