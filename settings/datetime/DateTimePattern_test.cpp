/*
 * Checks the pattern language against one fixed moment with English names. Tables of patterns and
 * expected texts run through FormatDateTime; further tests cover regional separators, formats that
 * refer to themselves, the offered lists, weekdays and stamp options. The Unicode tables go
 * through PatternFromUnicodeFormat first and then through FormatDateTime, so they compare the
 * formatted text and not the pattern's spelling.
 */
#include "settings/datetime/DateTimePattern.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// English names, "/" and ":", short date dd/mm/yyyy, short time hh:nn, long time hh:nn:ss.
TFormatSettings English() {
  TFormatSettings s;
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d mmmm yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  return s;
}

// All fields but the year have one digit, so a missing or surplus leading zero shows, and they
// differ from one another, so a swapped field shows too.
constexpr TDateTime kSaturday{2026, 3, 7, 9, 5, 4};
// The same day with no time, for which c leaves out the blank and the time.
constexpr TDateTime kMidnight{2026, 3, 7, 0, 0, 0};

struct Case {
  const char* pattern;
  TDateTime at;
  const char* result;
};

// One fixture for the two tables below, Offered and Language; their names keep the generated tests
// apart.
class DateTimePattern : public ::testing::TestWithParam<Case> {};

TEST_P(DateTimePattern, Formats) {
  // The pattern is printed on failure, because the test's own name holds only a number.
  EXPECT_EQ(FormatDateTime(GetParam().pattern, GetParam().at, English()), GetParam().result)
      << GetParam().pattern;
}

// The offered patterns against Saturday 7 March 2026 at 09:05:04.
INSTANTIATE_TEST_SUITE_P(
    Offered, DateTimePattern,
    ::testing::Values(Case{"dd/mm/yy", kSaturday, "07/03/26"},
                      Case{"dddd d mmmm, yyyy", kSaturday, "Saturday 7 March, 2026"},
                      Case{"dd-mmm-yy", kSaturday, "07-Mar-26"},
                      Case{"dd-mm-yy", kSaturday, "07-03-26"},
                      Case{"dd mmmm yy", kSaturday, "07 March 26"},
                      Case{"dd mmmm yyy", kSaturday, "07 March 2026"},
                      Case{"mm yy", kSaturday, "03 26"}, Case{"mm-yy", kSaturday, "03-26"},
                      Case{"c", kSaturday, "07/03/2026 09:05:04"},
                      Case{"c", kMidnight, "07/03/2026"}, Case{"ddddd", kSaturday, "07/03/2026"},
                      Case{"hh:nn:ss", kSaturday, "09:05:04"}, Case{"hh:nn", kSaturday, "09:05"},
                      Case{"h:n", kSaturday, "9:5"}, Case{"t", kSaturday, "09:05"},
                      Case{"tt", kSaturday, "09:05:04"}));

// Covers the rules that the offered patterns do not reach. "dD" is two runs of one letter, hence 7
// twice, while "cc" is a single run and writes the date and time once. Year 5 shows the padding to
// two and to four digits, and 29 February 2000 the weekday of a leap day. Cases are named by
// index, as patterns hold characters that a test name may not.
INSTANTIATE_TEST_SUITE_P(
    Language, DateTimePattern,
    ::testing::Values(Case{"", kSaturday, "07/03/2026 09:05:04"},  // empty is c
                      Case{"DD-MMM-YY", kSaturday, "07-Mar-26"},   // letters in any case
                      Case{"ddd dddddd", kSaturday, "Sat Saturday, 7 March 2026"},
                      Case{"ddddddddd", kSaturday,
                           "Saturday, 7 March 2026"},  // longer acts as longest
                      Case{"mmmmmm yyyyyy", kSaturday, "March 2026"},
                      Case{"dD", kSaturday, "77"},            // a case change ends the run
                      Case{"hh:mm", kSaturday, "09:05"},      // m after h is the minute
                      Case{"h mm mm", kSaturday, "9 05 03"},  // only the m right after h
                      Case{"hh:mmm", kSaturday, "09:Mar"},    // mmm stays the month name
                      Case{"d 'of' mmmm \"at\" hh", kSaturday, "7 of March at 09"},
                      Case{"'unterminated d", kSaturday, "unterminated d"},
                      Case{"x[s]!", kSaturday, "x[4]!"},  // other characters as they stand
                      Case{"y yyyy", TDateTime{5, 1, 2, 0, 0, 0}, "05 0005"},
                      Case{"ddd", TDateTime{2000, 2, 29, 0, 0, 0}, "Tue"},
                      Case{"cc", kSaturday, "07/03/2026 09:05:04"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DateTimePatternRegional, SeparatorsAndFormatsComeFromTheSettings) {
  TFormatSettings german = English();
  german.DateSeparator = ".";
  german.TimeSeparator = "-";
  german.ShortDateFormat = "dd/mm/yyyy";
  // The short date is written dd/mm/yyyy, yet the slash is only a token: it comes out as the dot,
  // and the colons of the long time as hyphens.
  EXPECT_EQ(FormatDateTime("c", kSaturday, german), "07.03.2026 09-05-04");
}

TEST(DateTimePatternRegional, FormatThatNamesItselfEndsInsteadOfRecursing) {
  TFormatSettings odd = English();
  odd.ShortDateFormat = "ddddd c";
  odd.LongTimeFormat = "tt";
  // The nesting limit cuts off both loops. What remains is 15 blanks: 7 from c, 6 from ddddd, none
  // from tt and the 2 between them.
  EXPECT_LT(FormatDateTime("c ddddd tt", kSaturday, odd).size(), 100u);
}

TEST(DateTimePatternLists, AreTheOfferedPatternsInOrder) {
  // The order is part of the contract, since a list that shows these patterns finds them by row.
  EXPECT_EQ(DateFormats(), (std::vector<std::string>{"dd/mm/yy", "dddd d mmmm, yyyy", "dd-mmm-yy",
                                                     "dd-mm-yy", "dd mmmm yy", "dd mmmm yyy",
                                                     "mm yy", "mm-yy", "c", "ddddd"}));
  EXPECT_EQ(TimeFormats(), (std::vector<std::string>{"hh:nn:ss", "hh:nn", "h:n", "t", "tt"}));
}

TEST(DateTimePatternLists, WeekdaysOfTheGregorianCalendar) {
  EXPECT_EQ(DayOfWeek(2026, 3, 7), 6);
  // A January date in a century year without a leap day: it is counted with 1899, and
  // 1899+474-18+4+0+1 = 2360 leaves 1, Monday.
  EXPECT_EQ(DayOfWeek(1900, 1, 1), 1);
  EXPECT_EQ(DayOfWeek(2024, 12, 31), 2);
}

TEST(DateTimeStamp, PatternOfEachOption) {
  const TFormatSettings s = English();
  // Formats what StampPattern returns, and turns a missing pattern into a text that no pattern
  // here produces.
  auto stamp = [&](int option, const char* date, const char* time) -> std::string {
    const auto pattern = StampPattern(option, date, time);
    return pattern ? FormatDateTime(*pattern, kSaturday, s) : "<none>";
  };
  EXPECT_EQ(stamp(0, "dd-mmm-yy", "hh:nn:ss"), "07-Mar-26");
  EXPECT_EQ(stamp(1, "dd-mmm-yy", "hh:nn:ss"), "09:05:04");
  EXPECT_EQ(stamp(2, "dd-mmm-yy", "hh:nn:ss"), "07-Mar-26 09:05:04");
  EXPECT_EQ(stamp(0, "", "hh:nn"), "07/03/2026 09:05:04");  // an empty pattern is c
  // The joined pattern is one blank and not empty, so it stays a blank.
  EXPECT_EQ(stamp(2, "", ""), " ");
  EXPECT_EQ(stamp(3, "dd", "hh"), "<none>");
  EXPECT_EQ(stamp(-1, "dd", "hh"), "<none>");
}

struct UnicodeCase {
  const char* format;
  const char* formatted;  // at kSaturday with English names
};

class DateTimePatternFromUnicode : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(DateTimePatternFromUnicode, FormatsAsTheUnicodeFormatWould) {
  const std::string pattern = PatternFromUnicodeFormat(GetParam().format);
  TFormatSettings settings = English();
  // An unquoted slash left in the converted pattern would come out as a question mark.
  settings.DateSeparator = "?";  // a format's separators are its own
  EXPECT_EQ(FormatDateTime(pattern, kSaturday, settings), GetParam().formatted) << pattern;
}

// Dropping AP leaves blanks at the end of "h:mm:ss AP t" and at the start of "AP h:mm", and both
// have to go. In the last row the doubled quote inside the text becomes an apostrophe, and the
// lone double quote has to be enclosed in single ones.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimePatternFromUnicode,
    ::testing::Values(UnicodeCase{"dd/MM/yyyy", "07/03/2026"}, UnicodeCase{"M/d/yy", "3/7/26"},
                      UnicodeCase{"dddd, d MMMM yyyy", "Saturday, 7 March 2026"},
                      UnicodeCase{"dd.MM.yy", "07.03.26"}, UnicodeCase{"HH:mm:ss", "09:05:04"},
                      UnicodeCase{"h:mm AP", "9:05"}, UnicodeCase{"h:mm:ss AP t", "9:05:04"},
                      UnicodeCase{"AP h:mm", "9:05"},
                      UnicodeCase{"d 'de' MMMM 'de' yyyy", "7 de March de 2026"},
                      UnicodeCase{"HH'h'mm", "09h05"},
                      UnicodeCase{"d 'o''clock' \"", "7 o'clock \""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DateTimePatternFromUnicodeSeparators, FirstSeparatorAfterAField) {
  EXPECT_EQ(SeparatorOf("dd.MM.yyyy", "/"), ".");
  EXPECT_EQ(SeparatorOf("HH:mm", ":"), ":");
  // No mark at all, or only blanks as in the next line, gives the fallback.
  EXPECT_EQ(SeparatorOf("yyyyMMdd", "/"), "/");
  EXPECT_EQ(SeparatorOf("d MMM yyyy", "/"), "/");
  // The comma and the blank after the first field are passed over, so the dot after the day is
  // found.
  EXPECT_EQ(SeparatorOf("dddd, d. MMMM yyyy", "/"), ".");
}

}  // namespace
}  // namespace nv
