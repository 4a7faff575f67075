// The bytes of RTF text (\'hh and 8-bit characters) gathered until a word, a group or a
// character of another kind ends them, and decoded then in the code page of the first.
#pragma once

#include <string>
#include <string_view>

#include "editor/rtf/CodePage.h"

namespace nv::rtf {

class TRtfByteText {
 public:
  bool Empty() const { return fBytes.empty(); }

  // Starts gathering bytes of `codePage`. REQUIRES: Empty().
  void Begin(int codePage) { fCodePage = codePage; }

  void Add(char byte) { fBytes += byte; }

  // The UTF-8 of the bytes gathered, with CR, LF, CR LF and U+2029 as U+2028, the line break
  // of a run. A character cut short at the end gives U+FFFD; with `keepIncomplete`, its bytes
  // (a double-byte lead byte) stay instead, for the trail byte that may follow.
  std::string_view Decode(bool keepIncomplete);

 private:
  TCodePageDecoder fDecoder;
  std::string fBytes;
  int fCodePage = 1252;
  std::string fText;  // the last decoded text
};

}  // namespace nv::rtf
