/*
 * Turns a document tree into text, HTML or Markdown on a stream. The HTML and Markdown writers
 * take their nodes from NodesInScope and their heading depth from the first of them, then build
 * one node's output in a string, write it and go on to the next. ExportText starts with the output
 * of WriteTree. TMarkdownPictures hands out a sink that names and keeps the pictures while
 * ExportMarkdown runs, so its file list is complete only afterwards.
 */
#include "tools/nvd/Export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "editor/export/PageHtml.h"
#include "editor/export/PageMarkdown.h"
#include "editor/rtf/RichText.h"
#include "platform/text/AnsiText.h"
#include "tools/nvd/NodePath.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

using exporting::AppendHtmlEscaped;
using exporting::AppendMarkdownEscaped;

// h1 for the first node of an export, one level deeper per level below it, at most h6.
int HeadingLevel(const TDocNode& node, int topLevel) {
  // With topLevel 2, a node at level 4 gets 4 - 2 + 1 = 3; the clamp holds deep nodes at 6, the
  // last heading level HTML has.
  return std::clamp(node.Level() - topLevel + 1, 1, 6);
}

int TopLevel(const std::vector<const TDocNode*>& nodes) {
  // The 0 for an empty list is not used for a heading, since the loops then have no node.
  return nodes.empty() ? 0 : nodes.front()->Level();
}

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  AppendHtmlEscaped(out, utf8);
  return out;
}

}  // namespace

std::vector<const TDocNode*> NodesInScope(const TDocTree& tree, const TExportScope& scope) {
  std::vector<const TDocNode*> nodes;
  if (scope.root) nodes.push_back(scope.root);
  if (scope.root && !scope.withSubtree) return nodes;
  // The root was pushed above, so the descendants add just the nodes below it.
  for (const TDocNode* node :
       scope.root ? TDocTree::DescendantsInOrder(*scope.root) : tree.TreeOrder())
    nodes.push_back(node);
  return nodes;
}

void WriteTree(const TDocTree& tree, std::ostream& out) {
  constexpr size_t kChunk = 64 * 1024;
  std::string chunk;
  chunk.reserve(kChunk + 256);
  // In tree order, each node with its level, without listing the nodes first.
  std::vector<std::pair<const TDocNode*, size_t>> stack;
  // A stack gives back the last entry first, so siblings are pushed from last to first and come
  // off in tree order.
  for (int i = tree.Count() - 1; i >= 0; --i) stack.emplace_back(tree.Child(i), 0);
  while (!stack.empty()) {
    // A copy, not a reference: pop_back and the pushes below would leave a reference dangling.
    const auto [node, level] = stack.back();
    stack.pop_back();
    chunk.append(level * 2, ' ');
    AppendOneLine(chunk, node->Caption());
    chunk += '\n';
    if (chunk.size() >= kChunk) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
    // The children land on top of the node's later siblings, so the whole subtree is printed
    // before the next sibling.
    for (int i = node->Count() - 1; i >= 0; --i) stack.emplace_back(node->Child(i), level + 1);
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

void ExportText(const TDocTree& tree, std::ostream& out) {
  WriteTree(tree, out);
  for (const TDocNode* node : tree.TreeOrder()) {
    if (node->IsProject() || !node->Page()) continue;
    const std::string body = PagePlainText(*node->Page());
    // A page of nothing but line feeds counts as empty and gets no heading.
    if (body.find_first_not_of('\n') == std::string::npos) continue;
    out << "\n== " << OneLine(CaptionPath(*node)) << " ==\n" << body;
  }
}

void ExportHtml(const TDocTree& tree, const std::string& title, std::ostream& out,
                const TExportScope& scope) {
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << HtmlEscaped(title)
      << "</title>\n"
      << "<style>\nbody { font-family: sans-serif; }\n"
         ".page p, .page li { white-space: pre-wrap; margin: 0.2em 0; }\n"
         ".page table { border-collapse: collapse; }\n"
         ".page td { border: 1px solid #999; padding: 0.2em; vertical-align: top; }\n</style>\n"
         "</head>\n<body>\n";
  std::string chunk;
  // One counter serves the whole export, so the page writer is handed the same variable for every
  // page.
  int nextNote = 1;
  const std::vector<const TDocNode*> nodes = NodesInScope(tree, scope);
  const int top = TopLevel(nodes);
  for (const TDocNode* node : nodes) {
    chunk.clear();
    const std::string h = std::to_string(HeadingLevel(*node, top));
    chunk += "<h" + h + ">";
    AppendHtmlEscaped(chunk, text::AnsiToUtf8(node->Caption()));
    chunk += "</h" + h + ">\n";
    if (!node->IsProject() && node->Page()) {
      const rtf::TRichText page = PageRichText(*node->Page());
      if (!page.paragraphs.empty()) exporting::AppendPageHtml(chunk, page, nextNote);
    }
    out << chunk;
  }
  out << "</body>\n</html>\n";
}

void ExportMarkdown(const TDocTree& tree, std::ostream& out,
                    const exporting::TPictureSink& pictures, const TExportScope& scope) {
  std::string chunk;
  bool firstBlock = true;
  int nextNote = 1;
  const std::vector<const TDocNode*> nodes = NodesInScope(tree, scope);
  const int top = TopLevel(nodes);
  for (const TDocNode* node : nodes) {
    // The leading line feed makes a blank line between one node's block and the next; the first
    // block has none.
    chunk.assign(firstBlock ? "" : "\n");
    firstBlock = false;
    chunk.append(static_cast<size_t>(HeadingLevel(*node, top)), '#');
    chunk += ' ';
    bool lineStart = false;  // after "# " nothing starts a block
    AppendMarkdownEscaped(chunk, OneLine(node->Caption()), lineStart);
    chunk += '\n';
    if (!node->IsProject() && node->Page())
      exporting::AppendPageMarkdown(chunk, PageRichText(*node->Page()), pictures, nextNote);
    out << chunk;
  }
}

TMarkdownPictures::TMarkdownPictures(const std::string& markdownPath) {
  const std::filesystem::path path(markdownPath);
  // For "out/notes.md" the link folder is "notes-pictures" and fFolder is "out/notes-pictures", so
  // the links stay relative to the Markdown file.
  fLinkFolder = path.stem().string() + "-pictures";
  fFolder = (path.parent_path() / fLinkFolder).string();
}

exporting::TPictureSink TMarkdownPictures::Sink() {
  // The sink holds a pointer to this object, which must stay alive and in place as long as the
  // sink is used.
  return [this](const rtf::TPicture& picture) {
    // The number counts both formats together: a PNG followed by a JPEG gives picture-1.png and
    // picture-2.jpg.
    std::string name = "picture-" + std::to_string(fFiles.size() + 1) +
                       (picture.format == rtf::TPictureFormat::Jpeg ? ".jpg" : ".png");
    std::string link = fLinkFolder + "/" + name;
    fFiles.push_back({std::move(name), picture.data});
    return link;
  };
}

}  // namespace nv::nvd
