/*
 * Builds the indexed element names of a document file and recognises them, and stored flag and
 * digest texts, when read back. Names arrive in UTF-16 and texts in bytes, but both comparisons
 * fold letters through one helper, and IndexedName rests on SameName for its prefix. No state is
 * kept between calls.
 */
#include "document/layout/DocLayout.h"

namespace nv::layout {

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Only `text` is folded, so `ascii` must be upper case: a lower-case letter in it would match
// nothing.
bool SameAscii(std::string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (Upper(static_cast<unsigned char>(text[i])) != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

}  // namespace

std::string ProjectName(int32_t index) { return kProjectPrefix + std::to_string(index); }

std::string NodeName(int32_t index) { return kNodePrefix + std::to_string(index); }

bool SameName(std::u16string_view name, std::string_view ascii) {
  if (name.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (Upper(name[i]) != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

int32_t IndexedName(std::u16string_view name, std::string_view prefix) {
  // Ten digits hold any int32_t index and keep the sum within int64_t; 2147483648 gets through
  // here and is refused by the last check.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 10) return -1;
  if (!SameName(name.substr(0, prefix.size()), prefix)) return -1;
  const std::u16string_view digits = name.substr(prefix.size());
  if (digits[0] == u'0' && digits.size() > 1) return -1;
  int64_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

TFlagText ParseFlag(std::string_view text) {
  if (SameAscii(text, kTrue)) return TFlagText::True;
  if (SameAscii(text, kFalse)) return TFlagText::False;
  return TFlagText::Other;
}

bool IsDigestText(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace nv::layout
