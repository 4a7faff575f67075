// Feeds arbitrary bytes to the RTF reader. Whatever it reads must be valid UTF-8, and our
// writer's RTF of it (pictures, tables, fields and kept groups included) must read back as
// the same rich text, and reading only its text must give the text of what was read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"
#include "platform/text/AnsiText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const nv::rtf::TRichText doc = nv::rtf::ReadPage(bytes);
  for (const auto& para : doc.paragraphs) {
    for (const auto& run : para.runs) {
      if (!nv::text::IsValidUtf8(run.text) || !nv::text::IsValidUtf8(run.format.fontName) ||
          !nv::text::IsValidUtf8(run.format.field))
        std::abort();
      if (run.format.sizeHalfPoints < 1) std::abort();
      // An object has no text; a kept group is one whole group.
      if (run.object &&
          (!run.text.empty() || (!run.object->rtf.empty() && (run.object->rtf.front() != '{' ||
                                                              run.object->rtf.back() != '}'))))
        std::abort();
    }
  }
  const auto back = nv::rtf::ReadRtf(nv::rtf::WriteRtf(doc));
  if (!back || *back != nv::rtf::testing::Normalized(doc)) std::abort();
  if (nv::rtf::ReadPageText(bytes) != nv::rtf::PlainText(doc)) std::abort();
  return 0;
}
