// Code pages of RTF text and their decoding to UTF-8 through the C library's iconv.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace nv::rtf {

// Windows code page of an RTF character set (\fcharset), or `documentCodePage` for the
// default character set and for numbers that name no code page.
int CodePageOfCharset(int charset, int documentCodePage);

// The RTF character set whose bytes are in `codePage`; ANSI (0) for a code page that no
// character set names.
int CharsetOfCodePage(int codePage);

// True when the bytes of `charset` are read as Windows-1252 by our reader (the ANSI, default
// and symbol character sets of a document whose code page is 1252).
bool IsCp1252Charset(int charset);

// Decodes byte strings of any number of code pages to UTF-8, keeping one iconv descriptor per
// code page for its lifetime. A code page that iconv does not know is read as Windows-1252.
class TCodePageDecoder {
 public:
  TCodePageDecoder() = default;
  TCodePageDecoder(const TCodePageDecoder&) = delete;
  TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;
  ~TCodePageDecoder();

  // Appends the UTF-8 of `bytes` in `codePage` to `out`. A byte that cannot be decoded gives
  // U+FFFD, except in Windows-1252, where the five unassigned bytes give the C1 controls of
  // the same value, and in UTF-8 (65001), read by the text rule's one decoder, where a malformed
  // byte gives its Windows-1252 character. Returns the number of bytes at the end that begin a
  // character but do not complete it (a double-byte lead byte); they are left undecoded.
  size_t Decode(int codePage, std::string_view bytes, std::string& out);

 private:
  iconv_t Descriptor(int codePage);

  // Every code page asked for, with its descriptor or none (-1) when iconv does not know it.
  std::unordered_map<int, iconv_t> fDescriptors;
};

}  // namespace nv::rtf
