// The payload of an item: an ordered list of 8-bit text lines.
//
// A page read from a document file keeps the strings as they were stored until it is changed,
// so that writing it again stores the same bytes. Any change makes it an ordinary page whose
// stored form is its text form.
#pragma once

#include <string>
#include <vector>

namespace nv {

class TPage {
 public:
  TPage() = default;
  explicit TPage(std::vector<std::string> lines) : fLines(std::move(lines)) {}

  // A page read from a file: `strings` are its stored page strings, in the clear.
  static TPage FromStored(std::vector<std::string> strings);

  const std::vector<std::string>& Lines() const { return fLines; }
  int Count() const { return static_cast<int>(fLines.size()); }
  void Add(std::string line);
  void Clear();

  // Every line followed by CR LF, in order.
  std::string Text() const;

  // Replaces the lines with the one string `text` (the pane's whole content).
  void SetText(std::string text);

  // True while the lines are the strings read from the file, unchanged.
  bool AsStored() const { return fAsStored; }
  // The page strings to store: the strings read when AsStored, else the one text form.
  std::vector<std::string> StoredStrings() const;

 private:
  std::vector<std::string> fLines;
  bool fAsStored = false;
};

}  // namespace nv
