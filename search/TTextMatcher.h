// A search pattern made ready for matching: with or without letter case, whole words or
// anywhere, over UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/CaseFolding.h"

namespace nv::search {

struct TMatchOptions {
  // Letter case must be as in the pattern; otherwise texts are compared case-folded.
  bool matchCase = false;
  // A match must be neither preceded nor followed by a letter, digit, mark or underscore.
  bool wholeWord = false;
};

// A match as byte offsets of the text searched.
struct TTextMatch {
  size_t start = 0;
  size_t length = 0;
  friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

// The length of valid UTF-8 `utf8` in UTF-16 units, as Qt counts text positions.
size_t Utf16Length(std::string_view utf8);

// True for the characters that make up words: letters, marks, digits, connector punctuation
// (such as "_") and the zero-width joiners.
bool IsWordCharacter(char32_t cp);

class TTextMatcher {
 public:
  // `pattern` is UTF-8; an empty pattern matches nothing.
  TTextMatcher(std::string_view pattern, TMatchOptions options);

  bool IsEmpty() const { return fNeedle.empty(); }
  const TMatchOptions& Options() const { return fOptions; }

  // Every match in `text` (UTF-8), left to right and not overlapping. A match never starts or
  // ends inside a character, nor inside the folding of one character into several.
  std::vector<TTextMatch> FindAll(std::string_view text) const;

  // The same, reusing `scratch` for the folded text of a case-blind search.
  std::vector<TTextMatch> FindAll(std::string_view text, TFoldedText& scratch) const;

 private:
  bool IsWholeWord(std::string_view text, size_t start, size_t end) const;

  TMatchOptions fOptions;
  std::string fNeedle;  // the pattern, folded for a case-blind search
};

}  // namespace nv::search
