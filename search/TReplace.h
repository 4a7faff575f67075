// Replacing what a search finds: in the rich text of one page, and across a document as one
// change that can be undone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/TDocTree.h"
#include "editor/rtf/RichText.h"
#include "search/TDocumentSearch.h"
#include "search/TTextMatcher.h"

namespace nv::search {

// Replaces every match of `matcher` in the paragraphs of `text` by `replacement` (UTF-8),
// which takes the format of the first character it replaces; the rest of the formatting stays.
// A match lies within one paragraph. Returns the number of replacements.
int ReplaceInRichText(rtf::TRichText& text, const TTextMatcher& matcher,
                      std::string_view replacement);

// Replaces in the text of `page` as the pane shows it (PagePlainText). A page with a
// replacement is stored as the pane stores a page, as one RTF string; a page without one
// keeps its bytes. Returns the number of replacements.
int ReplaceInPage(TPage& page, const TTextMatcher& matcher, std::string_view replacement);

// What Replace All changed in one node, with what it held before.
struct TReplacedNode {
  TDocNode* node = nullptr;
  bool captionChanged = false;
  std::string captionBefore;
  bool pageChanged = false;
  TPage pageBefore;  // as it was, stored form included
};

struct TReplaceAllResult {
  uint64_t count = 0;
  std::vector<TReplacedNode> changed;  // in tree order
};

// Replaces every match of `query` (captions when query.captions, the pages of items when
// query.pages, under query.under when set) by `replacement` (UTF-8). Captions change through
// the tree, so its observers hear of them. Returns the count and every changed node.
TReplaceAllResult ReplaceAll(TDocTree& tree, const TSearchQuery& query,
                             std::string_view replacement);

}  // namespace nv::search
