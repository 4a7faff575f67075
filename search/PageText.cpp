/*
 * Turns pages and tree nodes into the UTF-8 strings that a search matches and shows; both page
 * overloads go through the same RTF reader.
 */
#include "search/PageText.h"

#include <vector>

#include "editor/rtf/RtfReader.h"
#include "platform/text/AnsiText.h"

namespace nv::search {

std::string PagePlainText(const TPage& page) { return rtf::ReadPageText(page.Text()); }

void PagePlainText(const TPage& page, std::string& text, std::string& scratch) {
  // AppendText adds to the end, so text left from the previous page would be read again.
  scratch.clear();
  page.AppendText(scratch);
  rtf::ReadPageText(scratch, text);
}

std::string CaptionText(const TDocNode& node) { return text::AnsiToUtf8(node.Caption()); }

std::string ItemPath(const TDocNode& node, std::string_view separator) {
  std::vector<const TDocNode*> chain;
  // The climb puts `node` first and its top ancestor last, hence the reverse walk below.
  for (const TDocNode* n = &node; n; n = n->Parent()) chain.push_back(n);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += separator;
    path += CaptionText(**it);
  }
  return path;
}

}  // namespace nv::search
