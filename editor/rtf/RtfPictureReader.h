// A picture (\pict) as the RTF reader gathers it: its format, its size and its data, given in
// hex digits or as \bin bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/rtf/RichText.h"
#include "editor/rtf/RtfKeywords.h"

namespace nv::rtf {

class TRtfPictureReader {
 public:
  // Starts a picture afresh.
  void Begin();

  // Applies a word of KwGroup::Picture other than \pict: the first word of a format names the
  // picture's format, the others its size in pixels, twips and percent (clamped).
  void Word(Kw kw, uint32_t value, int param);

  // Takes in the hex digits of `text`; other characters are skipped.
  void Hex(std::string_view text);

  // Takes in the bytes of a \bin word.
  void Binary(std::string_view bytes) { fPicture.data.append(bytes); }

  // The picture read, which ends here: PNG and JPEG as their data, any other format as the
  // bytes of `group`, the picture's group.
  TObject End(std::string_view group);

 private:
  TPicture fPicture;
  TPictureFormat fFormat = TPictureFormat::Other;
  bool fFormatKnown = false;
  int fNibble = -1;  // the first hex digit of a byte
};

}  // namespace nv::rtf
