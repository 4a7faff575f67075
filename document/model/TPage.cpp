#include "document/model/TPage.h"

namespace nv {

std::string TPage::Text() const {
  size_t size = 0;
  for (const auto& line : fLines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : fLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TPage::SetText(std::string text) {
  fLines.clear();
  fLines.push_back(std::move(text));
}

}  // namespace nv
