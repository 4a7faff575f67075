/*
 * Turns stored numbers into a timer interval, a font and a window position, replacing or limiting
 * those out of range. SetTimeOutInterval must run before RestartTimeOut, which reads the interval
 * back from the timer to decide whether it may start.
 */
#include "settings/gui/SettingsRules.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace nv {
namespace {

constexpr int kMillisecondsPerMinute = 60000;

// Distance between two rectangles that do not meet (0 when they do).
double Gap(const QRect& a, const QRect& b) {
  const int dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
  const int dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
  return std::hypot(dx, dy);
}

}  // namespace

int TimeOutMilliseconds(int minutes) {
  if (minutes <= 0) return 0;
  // INT_MAX / 60000 is 35791, so 35792 minutes gives INT_MAX instead of an overflowing product.
  return minutes > INT_MAX / kMillisecondsPerMinute ? INT_MAX : minutes * kMillisecondsPerMinute;
}

void SetTimeOutInterval(QTimer& timer, int minutes) {
  timer.setInterval(TimeOutMilliseconds(minutes));
}

void RestartTimeOut(QTimer& timer, unsigned char timeOutSetting) {
  // An interval of 0 must not be started, since a QTimer would then fire as soon as pending events
  // are handled.
  if ((timeOutSetting == 0 || timeOutSetting == 1) && timer.interval() > 0) {
    timer.start();
  } else {
    timer.stop();
  }
}

QFont FontFromSettings(const QString& name, int size, int defaultSize) {
  return QFont(name, size < 1 ? defaultSize : size);
}

QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens) {
  if (screens.isEmpty()) return wanted;
  for (const QRect& screen : screens) {
    if (screen.intersects(wanted)) return wanted;
  }
  const QRect nearest = *std::min_element(screens.begin(), screens.end(), [&](auto& a, auto& b) {
    return Gap(a, wanted) < Gap(b, wanted);
  });
  QRect placed = wanted;
  // QRect's right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a window 520
  // wide wanted at 3000 goes to 1400. The outer max lets the screen's left edge win when the
  // window is wider than the screen.
  placed.moveLeft(
      std::max(nearest.left(), std::min(wanted.left(), nearest.right() - wanted.width() + 1)));
  placed.moveTop(
      std::max(nearest.top(), std::min(wanted.top(), nearest.bottom() - wanted.height() + 1)));
  return placed;
}

}  // namespace nv
