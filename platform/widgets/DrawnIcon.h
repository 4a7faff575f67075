// Icons drawn by code at the size and pixel density they are shown at, so that they stay sharp
// on a high-density screen, in the colours of the palette of the moment, so that they follow a
// change between a light and a dark theme.
#pragma once

#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

namespace nv {

// The palette's colours that a drawing takes.
struct TIconInk {
  QColor ink;  // lines and letters: the palette's window text
};

// Draws a picture into a 16 x 16 box; the painter is scaled to the size asked for.
using TIconDrawing = std::function<void(QPainter&, const TIconInk&)>;

// An icon that draws `drawing` whenever it is shown; disabled, it is drawn faded.
QIcon DrawnIcon(TIconDrawing drawing);

}  // namespace nv
