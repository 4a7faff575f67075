// The tree's image list: four 16 x 16 folder pictures, in image-index order
// (closed yellow, open yellow, closed blue, open blue).
#pragma once

#include <QPixmap>
#include <vector>

namespace nv {

std::vector<QPixmap> DrawNodeImages();

}  // namespace nv
