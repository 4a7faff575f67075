#include "document/model/TPage.h"

namespace nv {

TPage TPage::FromStored(std::vector<std::string> strings) {
  TPage page(std::move(strings));
  page.fAsStored = true;
  return page;
}

void TPage::Add(std::string line) {
  fLines.push_back(std::move(line));
  fAsStored = false;
}

void TPage::Clear() {
  fLines.clear();
  fAsStored = false;
}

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
  fAsStored = false;
}

std::vector<std::string> TPage::StoredStrings() const {
  // A page whose strings could not be read stores its (empty) text form, as a new page does.
  if (fAsStored && !fLines.empty()) return fLines;
  return {Text()};
}

}  // namespace nv
