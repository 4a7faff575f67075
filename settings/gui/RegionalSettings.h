// The regional names and formats of the date-time patterns, from the system's locale.
#pragma once

#include <QLocale>

#include "settings/datetime/DateTimePattern.h"

class QDateTime;

namespace nv {

TFormatSettings FormatSettingsOf(const QLocale& locale = QLocale::system());
TDateTime DateTimeOf(const QDateTime& at);

}  // namespace nv
