/*
 * Reads the bytes of a page file into rich text and gives the unformatted text of a page. The
 * start of the file decides the path: a UTF-16 mark leads straight to plain text, while a UTF-8
 * mark is dropped before RTF is tried, with plain text as the fallback. Both paths to plain text
 * end in the same reader, the UTF-16 one after conversion to UTF-8.
 */
#include "editor/export/PageFile.h"

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "platform/text/Utf16.h"

namespace nv::exporting {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// UTF-16 code units of `bytes` in the given byte order; an odd last byte is not a unit.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  return units;
}

}  // namespace

rtf::TRichText ReadPageFile(std::string_view bytes, bool* plain) {
  // Set before the returns below, so that just the RTF path has to change it.
  if (plain) *plain = true;
  for (const bool bigEndian : {false, true}) {
    if (bytes.starts_with(bigEndian ? kUtf16BeMark : kUtf16LeMark)) {
      return rtf::ReadPlainText(text::Utf16ToUtf8(Utf16Units(bytes.substr(2), bigEndian)));
    }
  }
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (auto rich = rtf::ReadRtf(bytes)) {
    if (plain) *plain = false;
    return std::move(*rich);
  }
  return rtf::ReadPlainText(bytes);
}

std::string PagePlainText(const rtf::TRichText& page) {
  return rtf::PlainText(page, {.lineEnd = "\n", .bulletPrefix = "\u2022 "});
}

}  // namespace nv::exporting
