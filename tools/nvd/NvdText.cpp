#include "tools/nvd/NvdText.h"

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "platform/text/AnsiText.h"

namespace nv::nvd {

std::string OneLine(std::string_view ansi) {
  const std::string utf8 = text::AnsiToUtf8(ansi);
  std::string out;
  out.reserve(utf8.size());
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    const char32_t cp = text::DecodeUtf8(utf8, pos);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      out += "\\x";
      out += kHex[(cp >> 4) & 0xF];
      out += kHex[cp & 0xF];
    } else {
      out.append(utf8, start, pos - start);
    }
  }
  return out;
}

std::string ArgumentToAnsi(std::string_view argument) {
  return text::IsValidUtf8(argument) ? text::Utf8ToAnsi(argument) : std::string(argument);
}

std::string StoredPage(const TPage& page) {
  std::string out;
  for (size_t i = 0; i < page.Lines().size(); ++i) {
    if (i > 0) out += "\r\n";
    out += page.Lines()[i];
  }
  return out;
}

rtf::TRichText PageRichText(const TPage& page) {
  std::string stored = StoredPage(page);
  if (stored.size() >= 2 && stored.compare(stored.size() - 2, 2, "\r\n") == 0) {
    stored.resize(stored.size() - 2);
  }
  return rtf::ReadPage(stored);
}

std::string PagePlainText(const TPage& page) {
  rtf::TPlainTextOptions options;
  options.bulletPrefix = "\u2022 ";
  return rtf::PlainText(PageRichText(page), options);
}

}  // namespace nv::nvd
