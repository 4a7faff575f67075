#include "editor/rtf/RtfPictureReader.h"

#include <algorithm>
#include <string>
#include <utility>

namespace nv::rtf {

namespace {

constexpr int kMaxPicturePixels = 1 << 16;
constexpr int kMaxPictureTwips = 31680 * 4;
constexpr int kMaxScale = 10000;  // percent

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void TRtfPictureReader::Begin() {
  fPicture = {};
  fFormat = TPictureFormat::Other;
  fFormatKnown = false;
  fNibble = -1;
}

void TRtfPictureReader::Word(Kw kw, uint32_t value, int param) {
  switch (kw) {
    case Kw::PictFormat:
      if (!fFormatKnown) {
        fFormat = static_cast<TPictureFormat>(value);
        fFormatKnown = true;
      }
      break;
    case Kw::Picw:
      fPicture.pixelWidth = std::clamp(param, 0, kMaxPicturePixels);
      break;
    case Kw::Pich:
      fPicture.pixelHeight = std::clamp(param, 0, kMaxPicturePixels);
      break;
    case Kw::Picwgoal:
      fPicture.goalWidth = std::clamp(param, 0, kMaxPictureTwips);
      break;
    case Kw::Pichgoal:
      fPicture.goalHeight = std::clamp(param, 0, kMaxPictureTwips);
      break;
    case Kw::Picscalex:
      fPicture.scaleX = std::clamp(param, 1, kMaxScale);
      break;
    case Kw::Picscaley:
      fPicture.scaleY = std::clamp(param, 1, kMaxScale);
      break;
    default:
      break;
  }
}

void TRtfPictureReader::Hex(std::string_view text) {
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) continue;
    if (fNibble < 0) {
      fNibble = digit;
    } else {
      fPicture.data += static_cast<char>(fNibble * 16 + digit);
      fNibble = -1;
    }
  }
}

TObject TRtfPictureReader::End(std::string_view group) {
  TObject object{.kind = "pict"};
  fPicture.format = fFormat;
  if (fFormat == TPictureFormat::Other) {
    fPicture.data.clear();
    object.rtf = std::string(group);
  }
  object.picture = std::move(fPicture);
  fPicture = {};
  return object;
}

}  // namespace nv::rtf
