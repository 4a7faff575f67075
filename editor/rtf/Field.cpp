/*
 * Takes the address out of a HYPERLINK field instruction and builds such an instruction from an
 * address. Both directions use the same backslash escapes, so an address written by
 * LinkInstruction comes back unchanged from LinkAddress.
 */
#include "editor/rtf/Field.h"

namespace nv::rtf {

namespace {

constexpr std::string_view kHyperlink = "HYPERLINK";

void SkipBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

// A quoted argument (Word doubles no quotes; a backslash escapes the next character) or a word.
std::string Argument(std::string_view s, size_t& pos) {
  std::string out;
  SkipBlanks(s, pos);
  if (pos < s.size() && s[pos] == '"') {
    for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
      // Only a doubled backslash and an escaped quote are shortened; a backslash before another
      // character stays, as in "C:\dir".
      if (s[pos] == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) ++pos;
      out += s[pos];
    }
    if (pos < s.size()) ++pos;
  } else {
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t') out += s[pos++];
  }
  return out;
}

}  // namespace

std::string LinkAddress(std::string_view instruction) {
  size_t pos = 0;
  SkipBlanks(instruction, pos);
  if (instruction.substr(pos, kHyperlink.size()) != kHyperlink) return {};
  pos += kHyperlink.size();
  // The keyword must end here, so "HYPERLINKS" is refused, while a quote may follow it directly.
  if (pos < instruction.size() && instruction[pos] != ' ' && instruction[pos] != '\t' &&
      instruction[pos] != '"')
    return {};
  std::string address;
  while (pos < instruction.size()) {
    SkipBlanks(instruction, pos);
    if (pos >= instruction.size()) break;
    if (instruction[pos] == '\\' && pos + 1 < instruction.size()) {
      const char option = instruction[pos + 1];
      pos += 2;
      if (option == 'l') {
        // The instruction `HYPERLINK "a.htm" \l "top"` gives "a.htm#top".
        address += '#' + Argument(instruction, pos);
      } else if (option == 'o' || option == 't') {
        // Read only to move past it; otherwise the next round could take it for the address.
        Argument(instruction, pos);  // a tip or a target frame
      }
      continue;
    }
    std::string word = Argument(instruction, pos);
    // The first plain argument wins, and later ones are dropped.
    if (address.empty()) address = std::move(word);
  }
  return address;
}

std::string LinkInstruction(std::string_view address) {
  std::string out = "HYPERLINK \"";
  for (const char c : address) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace nv::rtf
