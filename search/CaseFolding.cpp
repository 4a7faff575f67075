/*
 * Folds UTF-8 text and remembers where offsets in the folded text stop matching the source. Assign
 * copies ASCII in blocks of eight bytes, decodes the rest one character at a time and takes folds
 * from a table or, above U+FFFF, from ICU directly. Characters whose fold changes length or yields
 * several code points leave an anchor. IsBoundary and SourceOffset then need only the nearest
 * anchor at or before an offset.
 */
#include "search/CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace nv::search {

namespace {

// One code point of valid UTF-8 at `pos`, with its length; a stray byte gives length 1 and
// no code point (-1).
struct TDecoded {
  int32_t cp;
  uint32_t length;
};

// `pos` must lie inside `s`. A sequence cut off by the end fails in `cont` before any byte past
// the end is read, and comes back as a stray byte.
TDecoded Decode(std::string_view s, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  const size_t left = s.size() - pos;
  const auto cont = [&](size_t i) { return i < left && (byte(pos + i) & 0xC0) == 0x80; };
  // Lead bytes C0 and C1 are left out, as they could only encode values below 0x80 in too many
  // bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
    return {static_cast<int32_t>(((b0 & 0x1F) << 6) | (byte(pos + 1) & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
    const int32_t cp = ((b0 & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
    // Refuses overlong forms and surrogates: E0 80 80 would give 0, while E2 82 AC gives 0x20AC
    // and passes.
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    const int32_t cp = ((b0 & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) |
                       ((byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F);
    if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
  }
  return {-1, 1};
}

void AppendUtf8(std::string& out, int32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The folded form of one code point in UTF-8, and whether it is one code point.
struct TFold {
  std::string utf8;
  bool single = true;
};

TFold FoldCodePoint(int32_t cp) {
  TFold fold;
  if (cp == 0x130) {  // LATIN CAPITAL LETTER I WITH DOT ABOVE: see the header
    fold.utf8 = "i";
    return fold;
  }
  UChar source[2];
  int32_t sourceLength = 0;
  UBool error = false;
  U16_APPEND(source, sourceLength, 2, cp, error);
  UChar folded[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
  // A character that cannot be folded stands for itself.
  if (U_FAILURE(status) || error) {
    AppendUtf8(fold.utf8, cp);
    return fold;
  }
  int32_t codePoints = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(folded, i, length, c);
    AppendUtf8(fold.utf8, c);
    ++codePoints;
  }
  fold.single = codePoints == 1;
  return fold;
}

// The folds of the Basic Multilingual Plane, worked out once: most text never leaves it.
class TBmpFolds {
 public:
  TBmpFolds() {
    for (int32_t cp = 0; cp < 0x10000; ++cp) {
      // Surrogates are no characters, and Decode does not return them; their entries stay empty.
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      fFolds[static_cast<size_t>(cp)] = FoldCodePoint(cp);
    }
  }
  const TFold& Of(int32_t cp) const { return fFolds[static_cast<size_t>(cp)]; }

 private:
  std::array<TFold, 0x10000> fFolds;
};

const TBmpFolds& BmpFolds() {
  // Built on first use, once even with several threads. It lives on the heap because 65536 strings
  // are too much for a stack.
  static const auto folds = std::make_unique<TBmpFolds>();
  return *folds;
}

constexpr std::array<char, 128> kAsciiLower = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}();

}  // namespace

std::string FoldCase(std::string_view utf8) { return TFoldedText(utf8).Text(); }

void TFoldedText::Assign(std::string_view utf8) {
  fFolded.clear();
  fAnchors.clear();
  fFolded.reserve(utf8.size());
  const TBmpFolds& bmp = BmpFolds();
  for (size_t pos = 0; pos < utf8.size();) {
    // Eight ASCII bytes at a time: upper-case letters gain the 0x20 bit.
    while (pos + 8 <= utf8.size()) {
      uint64_t word;
      std::memcpy(&word, utf8.data() + pos, 8);
      // One byte above 0x7F sends the block to the slower path below, which takes one character
      // before blocks are tried again.
      if (word & 0x8080808080808080u) break;
      // With each byte below 0x80 no sum carries into its neighbour. 'A' (0x41) gives 0x80, 'Z' +
      // 0x25 gives 0x7F and '[' + 0x25 gives 0x80, so only letters from A to Z keep the bit, which
      // the shift turns into 0x20.
      const uint64_t aboveAt = word + 0x3F3F3F3F3F3F3F3Fu;  // high bit set where byte >= 'A'
      const uint64_t aboveZ = word + 0x2525252525252525u;   // high bit set where byte > 'Z'
      word |= ((aboveAt & ~aboveZ) & 0x8080808080808080u) >> 2;
      fFolded.append(reinterpret_cast<const char*>(&word), 8);
      pos += 8;
    }
    if (pos >= utf8.size()) break;
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      fFolded += kAsciiLower[b];
      ++pos;
      continue;
    }
    const TDecoded d = Decode(utf8, pos);
    const size_t at = fFolded.size();
    if (d.cp < 0) {
      fFolded += utf8[pos];
    } else if (d.cp < 0x10000) {
      const TFold& fold = bmp.Of(d.cp);
      fFolded += fold.utf8;
      // Length alone is not enough: "ß" is two bytes and so is "ss", yet the middle of "ss" must
      // not count as a boundary.
      if (!fold.single || fold.utf8.size() != d.length) {
        fAnchors.push_back({at, pos, static_cast<uint32_t>(fold.utf8.size()), d.length});
      }
    } else {
      const TFold fold = FoldCodePoint(d.cp);
      fFolded += fold.utf8;
      if (!fold.single || fold.utf8.size() != d.length) {
        fAnchors.push_back({at, pos, static_cast<uint32_t>(fold.utf8.size()), d.length});
      }
    }
    pos += d.length;
  }
}

const TFoldedText::TAnchor* TFoldedText::AnchorAtOrBefore(size_t folded) const {
  // The search relies on anchors ascending by `folded`, which holds because Assign appends them in
  // text order.
  auto it = std::upper_bound(fAnchors.begin(), fAnchors.end(), folded,
                             [](size_t f, const TAnchor& a) { return f < a.folded; });
  return it == fAnchors.begin() ? nullptr : &*(it - 1);
}

bool TFoldedText::IsBoundary(size_t folded) const {
  const TAnchor* a = AnchorAtOrBefore(folded);
  // "aßb" folds to "assb" with an anchor at 1 of length 2: offsets 1 and 3 are boundaries, 2 is
  // not.
  return !a || folded == a->folded || folded >= a->folded + a->foldedLength;
}

size_t TFoldedText::SourceOffset(size_t folded) const {
  const TAnchor* a = AnchorAtOrBefore(folded);
  if (!a) return folded;
  if (folded == a->folded) return a->source;
  // Counts on from the anchor's end. "aİb" folds to "aib" with an anchor at 1, one byte from two,
  // so folded offset 2 gives 1 + 2 + 0 = 3, the place of "b".
  return a->source + a->sourceLength + (folded - a->folded - a->foldedLength);
}

}  // namespace nv::search
