/*
 * Holds a page as a list of strings, which may stay unread in a shared store until something needs
 * them. A set fStore means the strings are still to be read; reading moves it out, so it happens
 * once. Changing the page clears fAsStored, after which StoredStrings gives the text form instead
 * of the strings as read.
 */
#include "document/model/TPage.h"

namespace nv {

TPage TPage::FromStored(std::vector<std::string> strings) {
  TPage page(std::move(strings));
  page.fAsStored = true;
  return page;
}

TPage TPage::Deferred(std::shared_ptr<TPageStore> store, uint32_t slot) {
  TPage page;
  page.fStore = std::move(store);
  page.fSlot = slot;
  return page;
}

void TPage::Fetch() const {
  if (!fStore) return;
  // Taken first: a store that reports damage may look at the page again.
  const std::shared_ptr<TPageStore> store = std::move(fStore);
  fLines = store->Read(fSlot);
  fAsStored = true;
}

void TPage::ReadKeepingDamage() const {
  if (!fStore) return;
  // Emptied before the read, as in Fetch, so a second call returns at once.
  const std::shared_ptr<TPageStore> store = std::move(fStore);
  fLines = store->ReadKeepingDamage(fSlot);
  fAsStored = true;
}

size_t TPage::Bytes() const {
  // Answers from the store without reading the page in.
  if (fStore) return fStore->StoredBytes(fSlot);
  size_t bytes = 0;
  // The 2 is the CR LF that Text adds: "ab" and "" give 4 + 2 = 6.
  for (const std::string& line : fLines) bytes += line.size() + 2;
  return bytes;
}

const std::vector<std::string>& TPage::Lines() const {
  Fetch();
  return fLines;
}

void TPage::Add(std::string line) {
  // Read first, or the new line would replace the stored ones instead of following them.
  Fetch();
  fLines.push_back(std::move(line));
  fAsStored = false;
}

void TPage::Clear() {
  // The old content is dropped unread.
  fStore.reset();
  fLines.clear();
  fAsStored = false;
}

std::string TPage::Text() const {
  std::string text;
  AppendText(text);
  return text;
}

void TPage::AppendText(std::string& out) const {
  const std::vector<std::string>& lines = Lines();
  size_t size = out.size();
  for (const auto& line : lines) size += line.size() + 2;
  out.reserve(size);
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
}

void TPage::SetText(std::string text) {
  fStore.reset();
  fLines.clear();
  fLines.push_back(std::move(text));
  fAsStored = false;
}

std::vector<std::string> TPage::StoredStrings() const {
  const std::vector<std::string>& lines = Lines();
  // A page whose strings could not be read stores its (empty) text form, as a new page does.
  if (fAsStored && !lines.empty()) return lines;
  return {Text()};
}

}  // namespace nv
