// The whole document as one text, HTML or Markdown file, and the tree as nvd tree prints it.
#pragma once

#include <ostream>
#include <string>

#include "document/model/TDocTree.h"
#include "editor/export/PageMarkdown.h"

namespace nv::nvd {

enum class TExportFormat { Text, Html, Markdown };

// One node a line in tree order, two blanks of indent per level, captions in UTF-8 on one line.
void WriteTree(const TDocTree& tree, std::ostream& out);

// Text: the tree as WriteTree writes it, then for each item whose page holds text a heading
// line "== <caption path> ==" (the path that nvd show takes), its plain text and a blank line.
void ExportText(const TDocTree& tree, std::ostream& out);

// HTML: one page titled `title` (UTF-8), a heading per node (h1 for projects, one level deeper
// per level down to h6), each item's page below its heading with its bold, italic, underline,
// strike-out, colours, alignment, lists, tables, links and pictures (editor/export). Every
// text is escaped.
void ExportHtml(const TDocTree& tree, const std::string& title, std::ostream& out);

// Markdown: a heading per node by depth (# for projects, at most ######), the pages as
// editor/export writes them, each picture given to `pictures` for its address (none: no
// pictures are shown); every text is escaped.
void ExportMarkdown(const TDocTree& tree, std::ostream& out,
                    const exporting::TPictureSink& pictures = {});

}  // namespace nv::nvd
