// Full Unicode case folding of UTF-8 text (ICU's default folding), with the way back from a
// place in the folded text to the characters it came from.
//
// Folding maps every character on its own, so "Straße" and "STRASSE" both fold to "strasse",
// and "ΣΟΦΟΣ", "σοφος" and "σοφοσ" alike to "σοφοσ". One change to the default: "İ" (U+0130)
// folds to a plain "i" rather than "i" with a combining dot, so that "istanbul" finds
// "İstanbul" as it finds "Istanbul".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nv::search {

// The folded form of `utf8`. A byte that is not part of valid UTF-8 stands for itself.
std::string FoldCase(std::string_view utf8);

class TFoldedText {
 public:
  TFoldedText() = default;
  explicit TFoldedText(std::string_view utf8) { Assign(utf8); }

  // Folds `utf8`, replacing what was held.
  void Assign(std::string_view utf8);

  const std::string& Text() const { return fFolded; }

  // True when `folded` (an offset of Text()) lies between the folded forms of two source
  // characters, not inside the folding of one character into several ("ss" of "ß").
  bool IsBoundary(size_t folded) const;

  // The offset in the source text of a boundary of the folded text.
  // REQUIRES: IsBoundary(folded).
  size_t SourceOffset(size_t folded) const;

 private:
  // A source character whose folding changes the length or gives several characters. Between
  // anchors every character folds to one of the same length, so offsets move together.
  struct TAnchor {
    size_t folded;
    size_t source;
    uint32_t foldedLength;
    uint32_t sourceLength;
  };
  const TAnchor* AnchorAtOrBefore(size_t folded) const;

  std::string fFolded;
  std::vector<TAnchor> fAnchors;
};

}  // namespace nv::search
