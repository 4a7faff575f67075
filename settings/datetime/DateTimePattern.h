// The pattern language of date and time stamps ("dd-mmm-yy", "hh:nn:ss", "c"), formatted
// against a date and time with regional names and formats given as data.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

struct TDateTime {
  int Year = 1970, Month = 1, Day = 1;  // Month 1 to 12
  int Hour = 0, Minute = 0, Second = 0;
  bool operator==(const TDateTime&) const = default;
};

// Day of the week of a date of the Gregorian calendar, 0 for Sunday to 6 for Saturday.
int DayOfWeek(int year, int month, int day);

// The regional settings that patterns draw on. The four formats are themselves patterns.
struct TFormatSettings {
  std::array<std::string, 12> ShortMonthNames, LongMonthNames;  // January first
  std::array<std::string, 7> ShortDayNames, LongDayNames;       // Sunday first
  std::string ShortDateFormat, LongDateFormat, ShortTimeFormat, LongTimeFormat;
  std::string DateSeparator = "/", TimeSeparator = ":";
};

// Tokens, matched without regard to case; a run of one letter in one case is one token and a
// run longer than the longest form acts as that form:
//   d dd (day), ddd dddd (day name), ddddd dddddd (short, long date format);
//   m mm (month; minutes when the last letter before it was h), mmm mmmm (month name);
//   y yy (two-digit year), yyy yyyy (four digits); h hh (hour 0-23); n nn (minute);
//   s ss (second); t tt (short, long time format); c (short date, then, unless at midnight,
//   a blank and the long time); / and : (the separators); text in ' ' or " " as it stands.
// Every other character is itself. An empty pattern is "c".
std::string FormatDateTime(std::string_view pattern, const TDateTime& at,
                           const TFormatSettings& settings);

// The patterns in a text of double-quoted patterns separated by commas (a comma inside the
// quotes belongs to the pattern).
std::vector<std::string> SplitQuotedList(std::string_view text);

// The stamp patterns offered to the user, in the order in which they are listed.
const std::vector<std::string>& DateFormats();  // ten date patterns
const std::vector<std::string>& TimeFormats();  // five time patterns

// The pattern of a stamp: the date pattern (option 0), the time pattern (1), or both joined
// by one blank (2); none for any other option.
std::optional<std::string> StampPattern(int option, const std::string& dateFormat,
                                        const std::string& timeFormat);

// The pattern of this language that formats as a Unicode (CLDR, Qt) date-time format does:
// M is the month, m the minute, H the hour, quotes keep their text; the am/pm marker has no
// counterpart and is left out.
std::string PatternFromUnicodeFormat(std::string_view format);

// The first character after a field of a Unicode format that is neither a blank nor a comma
// ("/" of "dd/MM/yyyy"), or `fallback`.
std::string SeparatorOf(std::string_view format, std::string_view fallback);

}  // namespace nv
