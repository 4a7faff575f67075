// The texts that a search looks at: a page's text as the page pane shows it, and a node's
// caption and path, all in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "document/model/TDocNode.h"

namespace nv::search {

// The text of `page` without its formatting, read as the pane reads it (RTF, else plain
// text): every paragraph, and every line break inside one, ends in "\n". Offsets in it, counted
// in UTF-16 units, are the pane's positions.
std::string PagePlainText(const TPage& page);
// The same into `text`, in the room it has; `scratch` holds the page's stored form meanwhile.
// For a reader of many pages, which keeps the two strings.
void PagePlainText(const TPage& page, std::string& text, std::string& scratch);

// The caption of `node` in UTF-8.
std::string CaptionText(const TDocNode& node);

// The captions from the project down to `node`, in UTF-8, joined by `separator`.
std::string ItemPath(const TDocNode& node, std::string_view separator = " / ");

}  // namespace nv::search
