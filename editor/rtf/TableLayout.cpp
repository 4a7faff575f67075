/*
 * Groups a table's paragraphs into rows of half-open cell ranges in a single pass, closing them at
 * the end marks.
 */
#include "editor/rtf/TableLayout.h"

#include <algorithm>

namespace nv::rtf {

size_t TTableLayout::Columns() const {
  size_t columns = 0;
  for (const TRowLayout& row : rows) columns = std::max(columns, row.cells.size());
  return columns;
}

TTableLayout TableAt(const TRichText& text, size_t first) {
  TTableLayout table{.first = first, .end = first};
  const auto& paragraphs = text.paragraphs;
  TRowLayout row;
  size_t cellStart = first;
  size_t i = first;
  for (; i < paragraphs.size() && paragraphs[i].format.inTable; ++i) {
    const TTableEnd& end = paragraphs[i].tableEnd;
    // A row end closes the open cell too, with or without a cell mark.
    if (end.cell || end.row) {
      row.cells.push_back({cellStart, i + 1});
      cellStart = i + 1;
    }
    if (end.row) {
      // Points into the text, which must outlive the layout unchanged.
      row.cellEdges = &end.cellEdges;
      table.rows.push_back(std::move(row));
      row = {};
    }
  }
  // With paragraphs 4 to 6 and a cell end only on 4, this adds [5, 7) after [4, 5).
  if (cellStart < i) row.cells.push_back({cellStart, i});
  if (!row.cells.empty()) table.rows.push_back(std::move(row));
  table.end = i;
  return table;
}

}  // namespace nv::rtf
