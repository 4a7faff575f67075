// The one rule by which 8-bit system text (stored byte for byte) meets Unicode text.
//
// Reading: bytes that are valid UTF-8 are UTF-8; any other bytes are Windows-1252.
// Writing: Windows-1252 when every character has a Windows-1252 byte and the bytes are not
// also valid multi-byte UTF-8; otherwise UTF-8. Every byte string and every text round-trips.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nv::text {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// True when `bytes` is valid UTF-8 and holds at least one byte above 0x7F.
bool IsMultiByteUtf8(std::string_view bytes);

// Unicode code point of a Windows-1252 byte. The five unassigned bytes map to the C1
// controls of the same value, so that every byte has a character.
char32_t Cp1252ToUnicode(unsigned char byte);

// Windows-1252 byte of a code point, if it has one.
std::optional<unsigned char> UnicodeToCp1252(char32_t cp);

// 8-bit system text to UTF-8, by the reading rule.
std::string AnsiToUtf8(std::string_view bytes);

// UTF-8 to 8-bit system text, by the writing rule. `utf8` must be valid UTF-8.
std::string Utf8ToAnsi(std::string_view utf8);

// Decodes one code point at `pos` and advances `pos`: the one UTF-8 decoder of the program.
// A byte that does not begin a well-formed sequence is taken alone as its Windows-1252
// character, so that malformed input reads as the text rule reads 8-bit text.
char32_t DecodeUtf8(std::string_view utf8, size_t& pos);

// Appends `bytes` decoded with DecodeUtf8 to `out`, except a sequence at the end that is begun
// but not completed; returns its length, for the caller to complete with the bytes that follow.
size_t AppendDecodedUtf8(std::string& out, std::string_view bytes);

// Appends the UTF-8 form of `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace nv::text
