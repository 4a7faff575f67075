/*
 * Translates between a node and the path text that names it. FindNode takes either indexes after a
 * '#' or escaped captions, and in both forms walks down from the top level one part at a time,
 * with a null node standing for the top. CaptionPath goes the other way, from the node up through
 * its parents. Escaped and SplitCaptions must agree on the escapes, or a printed path would not
 * lead back to its node.
 */
#include "tools/nvd/NodePath.h"

#include <charconv>
#include <vector>

#include "platform/text/AnsiText.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

// Splits at every '/' that is not escaped; "\/" is '/', "\\" is '\', any other backslash
// stands for itself.
std::vector<std::string> SplitCaptions(const std::string& path) {
  // There is at least one part, so an empty path asks for an empty caption, and a trailing slash
  // adds an empty last part. The path a\/b/c gives "a/b" and "c".
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
      // The increment skips the backslash and takes the character after it, so an escaped slash
      // cannot split.
      parts.back() += path[++i];
    } else if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

TDocNode* FindByIndexes(const TDocTree& tree, const std::string& path, std::string& error) {
  const std::string body = path.substr(1);
  if (body.empty()) {
    error = "the path \"#\" names no item; give indexes such as #0/2/1";
    return nullptr;
  }
  TDocNode* node = nullptr;
  size_t start = 0;
  // The bound includes body.size() so that "#0/" yields an empty last part and is refused; after a
  // proper last part, start is size + 1 and the loop ends.
  for (int depth = 0; start <= body.size(); ++depth) {
    size_t slash = body.find('/', start);
    if (slash == std::string::npos) slash = body.size();
    const std::string part = body.substr(start, slash - start);
    int index = -1;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    // The whole part must be a number: "1x" leaves a rest, a value too large for int sets ec, and
    // "-1" parses but is negative.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || index < 0) {
      error = "\"" + OneLine(part) + "\" in the path " + OneLine(path) + " is not an index";
      return nullptr;
    }
    const int count = tree.ChildCount(node);
    if (index >= count) {
      error = "index " + part + " at depth " + std::to_string(depth) + " of " + OneLine(path) +
              " is out of range (there " +
              (count == 1 ? "is 1 node" : "are " + std::to_string(count) + " nodes") + " there)";
      return nullptr;
    }
    node = tree.ChildAt(node, index);
    start = slash + 1;
  }
  return node;
}

std::string Escaped(const std::string& utf8Caption) {
  std::string out;
  for (const char c : utf8Caption) {
    if (c == '/' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

TDocNode* FindNode(const TDocTree& tree, const std::string& path, std::string& error) {
  if (!path.empty() && path[0] == '#') return FindByIndexes(tree, path, error);
  TDocNode* node = nullptr;
  for (const std::string& wanted : SplitCaptions(path)) {
    // Captions compare as the terminal shows them, so a name typed in UTF-8 finds the
    // Windows-1252 bytes of the same text.
    const std::string typed = text::IsValidUtf8(wanted) ? wanted : text::AnsiToUtf8(wanted);
    TDocNode* found = nullptr;
    int matches = 0;
    const int count = tree.ChildCount(node);
    for (int i = 0; i < count; ++i) {
      TDocNode* child = tree.ChildAt(node, i);
      if (text::AnsiToUtf8(child->Caption()) == typed) {
        if (!found) found = child;
        // Counting goes on after the first match, so that siblings with the same caption are
        // reported instead of one being picked.
        ++matches;
      }
    }
    const std::string where = node ? " under " + OneLine(CaptionPath(*node)) : " at the top level";
    if (!found) {
      error = "no node \"" + OneLine(wanted) + "\"" + where;
      return nullptr;
    }
    if (matches > 1) {
      error = std::to_string(matches) + " nodes are named \"" + OneLine(wanted) + "\"" + where +
              "; name the one you mean by its indexes (#...)";
      return nullptr;
    }
    node = found;
  }
  return node;
}

std::string CaptionPath(const TDocNode& node) {
  std::string own = Escaped(text::AnsiToUtf8(node.Caption()));
  // Recurses up to the project, whose caption comes first in the path.
  return node.Parent() ? CaptionPath(*node.Parent()) + "/" + own : own;
}

}  // namespace nv::nvd
