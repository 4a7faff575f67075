// The whole document as one text, HTML or Markdown file, and the tree as nvd tree prints it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "document/model/TDocTree.h"
#include "editor/export/PageMarkdown.h"

namespace nv::nvd {

enum class TExportFormat { Text, Html, Markdown, Pdf };

// What an HTML or Markdown export holds: the whole document (no root), or one node with the
// nodes below it, or that node alone. Headings count their depth from the first node's.
struct TExportScope {
  const TDocNode* root = nullptr;
  bool withSubtree = true;
};

// The nodes of `scope` in tree order.
std::vector<const TDocNode*> NodesInScope(const TDocTree& tree, const TExportScope& scope);

// One node a line in tree order, two blanks of indent per level, captions in UTF-8 on one line.
void WriteTree(const TDocTree& tree, std::ostream& out);

// Text: the tree as WriteTree writes it, then for each item whose page holds text a heading
// line "== <caption path> ==" (the path that nvd show takes), its plain text and a blank line.
void ExportText(const TDocTree& tree, std::ostream& out);

// HTML: one page titled `title` (UTF-8), a heading per node (h1 for projects, one level deeper
// per level down to h6), each item's page below its heading with its bold, italic, underline,
// strike-out, colours, alignment, lists, tables, links and pictures (editor/export). Every
// text is escaped.
void ExportHtml(const TDocTree& tree, const std::string& title, std::ostream& out,
                const TExportScope& scope = {});

// Markdown: a heading per node by depth (# for projects, at most ######), the pages as
// editor/export writes them, each picture given to `pictures` for its address (none: no
// pictures are shown); every text is escaped.
void ExportMarkdown(const TDocTree& tree, std::ostream& out,
                    const exporting::TPictureSink& pictures = {}, const TExportScope& scope = {});

// The pictures of a Markdown export at `markdownPath`: named "picture-N.png" (or .jpg) in the
// folder "<name>-pictures" beside it, which the Markdown links; the caller writes the files.
class TMarkdownPictures {
 public:
  struct TFile {
    std::string name;
    std::string bytes;
  };

  explicit TMarkdownPictures(const std::string& markdownPath);

  // The sink for ExportMarkdown; it keeps each picture's bytes, since the pages may be gone
  // when the files are written.
  exporting::TPictureSink Sink();
  const std::string& Folder() const { return fFolder; }
  const std::vector<TFile>& Files() const { return fFiles; }

 private:
  std::string fFolder;
  std::string fLinkFolder;  // as the Markdown links it
  std::vector<TFile> fFiles;
};

}  // namespace nv::nvd
