// The PATH argument of nvd show: captions from the project down joined by '/' ("Work/Plan",
// a '/' inside a caption written "\/" and a backslash that could be misread "\\"), or 0-based
// indexes after a leading '#' ("#0/2/1").
#pragma once

#include <string>

#include "document/model/TDocTree.h"

namespace nv::nvd {

// The node that `path` names; none with a one-line reason in `error` (not found, ambiguous
// caption, index out of range, malformed path).
TDocNode* FindNode(const TDocTree& tree, const std::string& path, std::string& error);

// The caption path of `node` in the form FindNode takes, in UTF-8.
std::string CaptionPath(const TDocNode& node);

}  // namespace nv::nvd
