/*
 * Reads 8-bit text as UTF-8 where it is well formed and as Windows-1252 otherwise, and writes it
 * back by the reverse choice. Validation and decoding rest on the same strict sequence check, so
 * they accept the same sequences. The fallback differs in reach: AnsiToUtf8 takes the whole string
 * as Windows-1252 after one malformed sequence, while DecodeUtf8 falls back for a single byte and
 * keeps the good sequences around it.
 */
#include "platform/text/AnsiText.h"

#include <array>

namespace nv::text {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of Windows-1252 is Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the UTF-8 sequence at `pos`, or 0 when it is malformed.
size_t Utf8SequenceLength(std::string_view s, size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return 1;
  size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    // `min` is the smallest code point that needs this length. C0 AF would decode to 0x2F, below
    // 0x80, and is refused as overlong.
    len = 2, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to `len` bytes from `pos`.
  if (pos + len > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  char32_t cp = b0 & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t len = Utf8SequenceLength(bytes, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

bool IsMultiByteUtf8(std::string_view bytes) {
  for (char c : bytes) {
    // The first high byte settles the answer, because the check then covers the whole string.
    if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(bytes);
  }
  return false;
}

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t cp) {
  // 0x80..0x9F is left to the table: U+0081 is found at index 1 and gives 0x81, while U+0080 is
  // not in it and gives nothing.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

char32_t DecodeUtf8(std::string_view utf8, size_t& pos) {
  // `pos` must be below the size, as the lead byte is read without a check.
  size_t len = Utf8SequenceLength(utf8, pos);
  if (len == 0) {  // malformed: the byte alone, as Windows-1252
    return Cp1252ToUnicode(static_cast<unsigned char>(utf8[pos++]));
  }
  const auto b0 = static_cast<unsigned char>(utf8[pos]);
  char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
  for (size_t i = 1; i < len; ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
  pos += len;
  return cp;
}

namespace {

// Length of a well-formed sequence begun at the end of `s` but cut short there; 0 when none.
size_t IncompleteTail(std::string_view s) {
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    // Lead bytes that no well-formed sequence has, such as C0 or F5, count as length 1 and leave
    // no tail. For E2 82 the scan passes 82, finds E2 at distance 2 with length 3, and returns 2.
    const size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 1;
    return len > back ? back : 0;
  }
  return 0;
}

}  // namespace

size_t AppendDecodedUtf8(std::string& out, std::string_view bytes) {
  const size_t tail = IncompleteTail(bytes);
  const std::string_view whole = bytes.substr(0, bytes.size() - tail);
  for (size_t pos = 0; pos < whole.size();) AppendUtf8(out, DecodeUtf8(whole, pos));
  return tail;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives C3 from its upper bits (3) and A9 from its lower six (0x29).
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

std::string AnsiToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string cp1252;
  cp1252.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const auto byte = UnicodeToCp1252(DecodeUtf8(utf8, pos));
    // One character without a byte turns the whole text back to UTF-8, so the two encodings are
    // not mixed in a result.
    if (!byte) return std::string(utf8);
    cp1252 += static_cast<char>(*byte);
  }
  if (IsMultiByteUtf8(cp1252)) return std::string(utf8);
  return cp1252;
}

}  // namespace nv::text
