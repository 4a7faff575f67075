/*
 * Makes icons that hold a drawing function instead of pixels. QIcon asks the engine to paint, the
 * engine scales the painter to the 16-unit box, and the function draws with the ink it is handed.
 */
#include "platform/widgets/DrawnIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <utility>

namespace nv {
namespace {

constexpr double kBox = 16.0;
constexpr double kDisabledOpacity = 0.4;

class TDrawnIconEngine final : public QIconEngine {
 public:
  explicit TDrawnIconEngine(TIconDrawing drawing) : fDrawing(std::move(drawing)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
             QIcon::State /*state*/) override {
    // Read at each paint, not stored, so that a new theme shows at the next repaint.
    const QPalette palette = QGuiApplication::palette();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Square, centred in `rect`.
    const int side = std::min(rect.width(), rect.height());
    painter->translate(rect.x() + (rect.width() - side) / 2.0,
                       rect.y() + (rect.height() - side) / 2.0);
    // In a 32 x 24 rectangle the side is 24, the picture starts 4 to the right and the scale is
    // 1.5.
    painter->scale(side / kBox, side / kBox);
    if (mode == QIcon::Disabled) painter->setOpacity(kDisabledOpacity);
    fDrawing(*painter, TIconInk{.ink = palette.color(QPalette::Active, QPalette::WindowText)});
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new TDrawnIconEngine(fDrawing); }

 private:
  TIconDrawing fDrawing;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon DrawnIcon(TIconDrawing drawing) { return QIcon(new TDrawnIconEngine(std::move(drawing))); }

}  // namespace nv
