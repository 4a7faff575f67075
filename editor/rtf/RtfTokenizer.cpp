/*
 * Cuts the input into tokens on demand, moving a single cursor forward and never back. Next
 * chooses the kind of token by its first byte; a backslash before a letter hands over to
 * ControlWord, which also takes the parameter, one delimiting space and the data of \bin. The
 * strings in a token are views of the input, so the input must outlive them.
 */
#include "editor/rtf/RtfTokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nv::rtf {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that IsHex accepts. Setting bit 0x20 turns upper case into lower, so 'E' and
// 'e' both give 14.
int HexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The bytes that end a run of text: a control, a group or a line end.
constexpr std::array<bool, 256> kEndsText = [] {
  std::array<bool, 256> ends{};
  for (const char c : {'\\', '{', '}', '\r', '\n'}) ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

bool EndsText(char c) { return kEndsText[static_cast<unsigned char>(c)]; }

}  // namespace

TToken TRtfTokenizer::Next() {
  while (fPos < fIn.size()) {
    const size_t start = fPos;
    const char c = fIn[fPos++];
    switch (c) {
      case '{':
        return {.kind = TTokenKind::GroupOpen, .offset = start};
      case '}':
        return {.kind = TTokenKind::GroupClose, .offset = start};
      case '\r':
      case '\n':
        continue;
      case '\\': {
        if (fPos >= fIn.size()) return {.offset = start};
        const char s = fIn[fPos];
        if (IsAsciiLetter(s)) return ControlWord(start);
        ++fPos;
        if (s != '\'') return {.kind = TTokenKind::Symbol, .offset = start, .character = s};
        // The cursor already stands behind the quote, so after "\'zzb" the next token is the text
        // "zzb".
        if (fPos + 2 > fIn.size() || !IsHex(fIn[fPos]) || !IsHex(fIn[fPos + 1])) continue;
        const auto byte = static_cast<char>(HexValue(fIn[fPos]) * 16 + HexValue(fIn[fPos + 1]));
        fPos += 2;
        return {.kind = TTokenKind::HexByte, .offset = start, .character = byte};
      }
      default: {
        while (fPos < fIn.size() && !EndsText(fIn[fPos])) ++fPos;
        return {.kind = TTokenKind::Text, .offset = start, .text = fIn.substr(start, fPos - start)};
      }
    }
  }
  return {.offset = fPos};
}

TToken TRtfTokenizer::ControlWord(size_t start) {
  TToken token{.kind = TTokenKind::Word, .offset = start};
  const size_t nameStart = fPos;
  while (fPos < fIn.size() && IsAsciiLetter(fIn[fPos])) ++fPos;
  token.name = fIn.substr(nameStart, fPos - nameStart);
  bool negative = false;
  int64_t value = 0;
  // A minus sign belongs to the word only if a digit follows; in "\b-x" it starts the text "-x".
  if (fPos + 1 < fIn.size() && fIn[fPos] == '-' && IsDigit(fIn[fPos + 1])) {
    negative = true;
    ++fPos;
  }
  while (fPos < fIn.size() && IsDigit(fIn[fPos])) {
    token.hasParam = true;
    // Once the value reaches 2^40, further digits are consumed but not added. That rules out
    // overflow, and the value is still far beyond int, so the clamp below gives the limit.
    if (value < (int64_t{1} << 40)) value = value * 10 + (fIn[fPos] - '0');
    ++fPos;
  }
  if (negative) value = -value;
  if (fPos < fIn.size() && fIn[fPos] == ' ') ++fPos;
  token.param = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  if (token.name == "bin" && token.param > 0) {
    const size_t count = std::min(static_cast<size_t>(token.param), fIn.size() - fPos);
    token.text = fIn.substr(fPos, count);
    fPos += count;
  }
  return token;
}

}  // namespace nv::rtf
