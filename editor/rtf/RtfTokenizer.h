// Splits RTF into its tokens: group braces, control words with their parameters, control
// symbols, \'hh bytes and runs of text. Knows nothing of what the words mean, except that
// \binN is followed by N bytes of data.
#pragma once

#include <cstddef>
#include <string_view>

namespace nv::rtf {

enum class TTokenKind {
  GroupOpen,   // '{'
  GroupClose,  // '}'
  Word,        // \name with its optional parameter
  Symbol,      // \ and one character that is not a letter (nor ')
  HexByte,     // \'hh
  Text,        // characters other than \ { } CR and LF, which RTF ignores
  End,
};

struct TToken {
  TTokenKind kind = TTokenKind::End;
  size_t offset = 0;        // where the token starts in the input
  std::string_view name{};  // Word: its letters
  bool hasParam = false;    // Word: a number followed the letters
  int param = 0;            // Word: that number, clamped to int
  char character = 0;       // Symbol: the character; HexByte: the byte
  std::string_view text{};  // Text: the characters; \bin: the binary data that followed it
};

class TRtfTokenizer {
 public:
  explicit TRtfTokenizer(std::string_view input) : fIn(input) {}

  // The next token; End once the input is used up. A \' without two hex digits is dropped.
  TToken Next();

  // Where the next token starts.
  size_t Position() const { return fPos; }

 private:
  TToken ControlWord(size_t start);

  std::string_view fIn;
  size_t fPos = 0;
};

}  // namespace nv::rtf
