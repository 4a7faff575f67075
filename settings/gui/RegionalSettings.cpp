/*
 * Fills the settings of the pattern language from a QLocale and splits a QDateTime into its
 * fields. Names are copied in the order the arrays need, and the locale's formats are converted by
 * PatternFromUnicodeFormat.
 */
#include "settings/gui/RegionalSettings.h"

#include <QDateTime>

namespace nv {
namespace {

std::string Pattern(const QString& unicodeFormat) {
  return PatternFromUnicodeFormat(unicodeFormat.toStdString());
}

}  // namespace

TFormatSettings FormatSettingsOf(const QLocale& locale) {
  TFormatSettings s;
  for (int month = 1; month <= 12; ++month) {
    s.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat).toStdString();
    s.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat).toStdString();
  }
  for (int day = 0; day < 7; ++day) {
    const int qtDay = day == 0 ? 7 : day;  // Qt counts from Monday, 1
    s.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
    s.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat).toStdString();
  }
  // The short formats are kept as Qt gives them, because SeparatorOf needs the unquoted form: in
  // the converted pattern it would find a double quote after the first field.
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
  s.ShortDateFormat = Pattern(shortDate);
  s.LongDateFormat = Pattern(locale.dateFormat(QLocale::LongFormat));
  s.ShortTimeFormat = Pattern(shortTime);
  s.LongTimeFormat = Pattern(locale.timeFormat(QLocale::LongFormat));
  s.DateSeparator = SeparatorOf(shortDate.toStdString(), "/");
  s.TimeSeparator = SeparatorOf(shortTime.toStdString(), ":");
  return s;
}

// Takes the date and time as `at` holds them, without converting the time zone; milliseconds are
// dropped.
TDateTime DateTimeOf(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace nv
