/*
 * Gets the text of a kept RTF group by cutting out its content, wrapping that as a small document
 * and passing it through ReadRtf and PlainText.
 */
#include "editor/rtf/KeptText.h"

#include <string_view>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"

namespace nv::rtf {

bool IsNote(const TObject& object) {
  return object.kind == "footnote" || object.kind == "annotation";
}

std::string KeptText(const TObject& object) {
  if (object.picture || object.kind.empty()) return {};
  // The group's content, after its destination word, read as a document of its own.
  std::string_view group = object.rtf;
  const size_t word = group.find(object.kind);
  // The size test keeps the unsigned length below from wrapping under zero.
  if (word == std::string_view::npos || group.size() < word + object.kind.size() + 1) return {};
  // The 1 taken off is the closing brace: `{\footnote abc}` has 15 bytes with the word at 2,
  // leaving 15 - 1 - 2 - 8 = 4, " abc".
  const std::string_view body =
      group.substr(word + object.kind.size(), group.size() - 1 - word - object.kind.size());
  const auto text = ReadRtf("{\\rtf1\\ansi " + std::string(body) + "}");
  if (!text) return {};
  std::string plain = PlainText(*text, {.lineEnd = " "});
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  const size_t first = plain.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : plain.substr(first);
}

}  // namespace nv::rtf
