// The matches of a pattern in the text of a page pane's document, as positions of the
// document (UTF-16 units, one for each paragraph break).
#pragma once

#include <vector>

#include "search/TTextMatcher.h"

class QTextDocument;

namespace nv::search {

struct TPaneMatch {
  int position = 0;
  int length = 0;
  friend bool operator==(const TPaneMatch&, const TPaneMatch&) = default;
};

std::vector<TPaneMatch> FindInPane(const QTextDocument& document, const TTextMatcher& matcher);

}  // namespace nv::search
