// The tree's image list: four folder pictures, in image-index order (closed yellow, open
// yellow, closed blue, open blue), drawn at the size and density they are shown at.
#pragma once

#include <QIcon>
#include <vector>

namespace nv {

std::vector<QIcon> DrawNodeImages();

}  // namespace nv
