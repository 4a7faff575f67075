// Pages as LibreOffice shows them, for tests that hold our RTF against the reference reader.
//
// ViewInLibreOffice writes each page to a file, has soffice_convert.py convert the whole batch
// once to plain text and once to LibreOffice's own RTF (two soffice runs, whatever the number of
// pages), and reads that RTF back with our reader. Tests then compare what LibreOffice shows with
// the model they wrote. A test program built on it starts through RunLibreOfficeTests, which
// skips it (exit code 77) where soffice is not installed.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "editor/rtf/RichText.h"

namespace nv::testing {

struct TLibreOfficeView {
  std::string text = {};     // the plain text LibreOffice shows, UTF-8, without a byte-order mark
  std::string rtf = {};      // LibreOffice's RTF of the page
  rtf::TRichText page = {};  // that RTF read by our reader
};

struct TLibreOfficeViews {
  std::string error;  // empty when every page was converted and read
  std::map<std::string, TLibreOfficeView> pages = {};
};

// Whether soffice is on the PATH.
bool LibreOfficeInstalled();

// LibreOffice's view of each page, by name (letters, digits, '-' and '_'; the value is the RTF).
TLibreOfficeViews ViewInLibreOffice(const std::map<std::string, std::string>& pages);

// The format of the characters of `text` where it next occurs in `page` at or after the byte
// `from` of the page's text (its runs' texts, each paragraph followed by '\n'); moves `from`
// past it. None when `text` does not occur there or is empty.
const rtf::TCharFormat* FormatOfText(const rtf::TRichText& page, std::string_view text,
                                     size_t& from);

// main() of a GoogleTest program of LibreOffice tests: 77 (skipped) without soffice.
int RunLibreOfficeTests(int argc, char** argv);

}  // namespace nv::testing
