// The tables of a page: runs of paragraphs in table cells grouped into rows and cells, for
// everything that shows or writes a page's tables.
#pragma once

#include <cstddef>
#include <vector>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

struct TCellRange {
  size_t first = 0;  // the cell's paragraphs are [first, end)
  size_t end = 0;
};

struct TRowLayout {
  std::vector<TCellRange> cells;
  const std::vector<int>* cellEdges = nullptr;  // of the row's last paragraph; may be empty
};

struct TTableLayout {
  size_t first = 0;  // the table's paragraphs are [first, end)
  size_t end = 0;
  std::vector<TRowLayout> rows = {};

  // The number of cells of the widest row.
  size_t Columns() const;
};

// The table that begins at paragraph `first` (which is in a table): every paragraph up to the
// first one outside a table. Paragraphs after a row's last cell end form one more row, and
// paragraphs after a cell's end one more cell.
TTableLayout TableAt(const TRichText& text, size_t first);

}  // namespace nv::rtf
