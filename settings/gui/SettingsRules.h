// How the main window takes settings into use where stored values are out of range: the
// time-out, the fonts and the window placement.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

#include "settings/gui/TViewSettings.h"

class QTimer;

namespace nv {

// The timer interval of a time-out of `minutes`: 0 (never fires) for 0 or less, and at most
// the longest interval a timer takes.
int TimeOutMilliseconds(int minutes);
// Sets the time-out timer's interval once, at start.
void SetTimeOutInterval(QTimer& timer, int minutes);
// Starts the timer for the actions 0 (save) and 1 (discard), stops it for any other; a timer
// whose interval is 0 never starts.
void RestartTimeOut(QTimer& timer, unsigned char timeOutSetting);

// The font of a stored face and size; a size below 1 takes `defaultSize`.
QFont FontFromSettings(const QString& name, int size, int defaultSize = kDefaultMemoFontSize);

// `wanted` where it meets one of `screens`; otherwise moved onto the nearest one (and into
// it as far as it fits), its size unchanged.
QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& screens);

}  // namespace nv
