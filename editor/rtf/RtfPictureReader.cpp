/*
 * Gathers one picture's format, size and data from words and hex text, then hands it over as a
 * single object. Begin clears the state, Word and Hex fill it over as many calls as the input
 * takes, and End moves the result out. End leaves the format and a pending hex digit as they are,
 * so each picture has to start with Begin.
 */
#include "editor/rtf/RtfPictureReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace nv::rtf {

namespace {

constexpr int kMaxPicturePixels = 1 << 16;
constexpr int kMaxPictureTwips = 31680 * 4;
constexpr int kMaxScale = 10000;  // percent

// The value of each hex digit; -1 for every other byte.
constexpr std::array<int, 256> kHexDigits = [] {
  std::array<int, 256> digits{};
  digits.fill(-1);
  for (int i = 0; i < 10; ++i) digits['0' + i] = i;
  for (int i = 0; i < 6; ++i) {
    digits['a' + i] = 10 + i;
    digits['A' + i] = 10 + i;
  }
  return digits;
}();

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
      // The floor is 1, not 0 as for the sizes: a zero or negative scale becomes 1 percent.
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
  // Pictures run to megabytes: the bytes go straight into room made for them.
  std::string& data = fPicture.data;
  const size_t start = data.size();
  // The extra byte is for a digit carried over from the last call: with one pending, three more
  // digits make two bytes, 3 / 2 + 1.
  data.resize(start + text.size() / 2 + 1);
  char* out = data.data() + start;
  const auto digitAt = [&](size_t i) { return kHexDigits[static_cast<unsigned char>(text[i])]; };
  for (size_t i = 0; i < text.size(); ++i) {
    if (fNibble < 0 && i + 1 < text.size()) {  // the usual case: a byte's two digits
      const int high = digitAt(i);
      const int low = digitAt(i + 1);
      // -1 has all its bits set, so the OR is negative when either character is no digit.
      if ((high | low) >= 0) {
        *out++ = static_cast<char>(high * 16 + low);
        ++i;
        continue;
      }
    }
    const int digit = digitAt(i);
    if (digit < 0) continue;
    if (fNibble < 0) {
      // A digit whose partner is not adjacent waits here, even across calls: "f" and later "0"
      // give 15 * 16 + 0 = 240.
      fNibble = digit;
    } else {
      *out++ = static_cast<char>(fNibble * 16 + digit);
      fNibble = -1;
    }
  }
  // Cuts off the room that skipped characters left unused.
  data.resize(static_cast<size_t>(out - data.data()));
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
