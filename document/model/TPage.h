// The payload of an item: an ordered list of 8-bit text lines.
#pragma once

#include <string>
#include <vector>

namespace nv {

class TPage {
 public:
  TPage() = default;
  explicit TPage(std::vector<std::string> lines) : fLines(std::move(lines)) {}

  const std::vector<std::string>& Lines() const { return fLines; }
  int Count() const { return static_cast<int>(fLines.size()); }
  void Add(std::string line) { fLines.push_back(std::move(line)); }
  void Clear() { fLines.clear(); }

  // Every line followed by CR LF, in order.
  std::string Text() const;

  // Replaces the lines with the one string `text` (the pane's whole content).
  void SetText(std::string text);

 private:
  std::vector<std::string> fLines;
};

}  // namespace nv
