/*
 * Maps RTF character sets to code pages and back, and decodes bytes of a code page to UTF-8.
 * Decode gets its converter from Descriptor, which opens one per code page and remembers failures
 * as well. Without a converter it falls back to Windows-1252, first through iconv and then through
 * the text module's own table. Converters carry state and are reused, so each call resets its
 * converter first, and one decoder must not be used by two threads at once.
 */
#include "editor/rtf/CodePage.h"

#include <cerrno>
#include <string>

#include "editor/rtf/RichText.h"
#include "platform/text/AnsiText.h"

namespace nv::rtf {

namespace {

constexpr int kCp1252 = 1252;
constexpr int kUtf8 = 65001;
// iconv_open's failure value.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// The name by which glibc's iconv knows a Windows code page.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 51936:
      return "EUC-CN";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    case 1361:
      return "JOHAB";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    default:
      break;
  }
  // 28591 to 28599 are ISO-8859-1 to ISO-8859-9: 28592 - 28590 = 2 gives "ISO-8859-2".
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

}  // namespace

int CodePageOfCharset(int charset, int documentCodePage) {
  switch (charset) {
    case 0:
    case 2:  // symbol fonts: their bytes are kept as Windows-1252 characters
      return kCp1252;
    case 77:
      return 10000;
    case 78:
      return 932;
    case 79:
      return 949;
    case 80:
      return 936;
    case 81:
      return 950;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    case 255:
      return 850;
    default:
      return documentCodePage;
  }
}

// Searches CodePageOfCharset backwards. 78 to 81 are left out of the list because they share code
// pages with 128, 129, 134 and 136: 932 gives 128, not 78.
int CharsetOfCodePage(int codePage) {
  // The first character set of each code page above; ANSI for the rest.
  for (const int charset :
       {0, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 254, 255}) {
    // Each listed set has a case of its own, so the -1 is not returned for them; a set added
    // without a case would match no real code page.
    if (CodePageOfCharset(charset, -1) == codePage) return charset;
  }
  return kAnsiCharset;
}

bool IsCp1252Charset(int charset) { return charset == 0 || charset == 1 || charset == 2; }

TCodePageDecoder::~TCodePageDecoder() {
  for (const auto& [codePage, cd] : fDescriptors) {
    // Failed opens are in the map too, and iconv_close must not be given their value.
    if (cd != kNoDescriptor) iconv_close(cd);
  }
}

iconv_t TCodePageDecoder::Descriptor(int codePage) {
  // Numbers that name no code page are not remembered, so hostile input cannot grow the map
  // beyond the code pages there are.
  if (codePage <= 0 || codePage >= 100000) return kNoDescriptor;
  // Only a new entry is opened. If that fails the entry keeps kNoDescriptor, so an unknown code
  // page is not tried again for every string.
  const auto [it, added] = fDescriptors.try_emplace(codePage, kNoDescriptor);
  if (added) it->second = iconv_open("UTF-8", IconvName(codePage).c_str());
  return it->second;
}

size_t TCodePageDecoder::Decode(int codePage, std::string_view bytes, std::string& out) {
  if (codePage == kUtf8) return text::AppendDecodedUtf8(out, bytes);
  iconv_t cd = Descriptor(codePage);
  if (cd == kNoDescriptor && codePage != kCp1252) {
    // The number changes along with the converter, so that bytes which fail below follow the
    // Windows-1252 rule and do not become U+FFFD.
    codePage = kCp1252;
    cd = Descriptor(codePage);
  }
  if (cd == kNoDescriptor) {  // no iconv converters at all
    for (char c : bytes)
      text::AppendUtf8(out, text::Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return 0;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    // Whatever was converted is kept before the result is examined, since iconv may fail after
    // converting part of the input.
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // In code page 932 the bytes 41 82 append "A" and return 1: the lead byte 82 still waits for
    // its second byte.
    if (errno == EINVAL) return inLeft;  // a character begun but not completed
    const auto byte = static_cast<unsigned char>(*in);
    ++in;
    --inLeft;
    text::AppendUtf8(out, codePage == kCp1252 ? text::Cp1252ToUnicode(byte) : char32_t{0xFFFD});
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // A converter may hold back its last character to see whether a combining one follows; this call
  // without input flushes it.
  char* o = buffer;
  size_t oLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buffer, static_cast<size_t>(o - buffer));
  return 0;
}

}  // namespace nv::rtf
