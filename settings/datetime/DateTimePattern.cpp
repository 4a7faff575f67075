/*
 * Formats a date and time by cutting a pattern into tokens, and builds such patterns from stamp
 * options or from Unicode formats. FormatDateTime makes a TFormatter per call: Format finds the
 * tokens, Token writes them, and a token that stands for a regional format calls Format again one
 * level deeper, with everything gathered in fOut. PatternFromUnicodeFormat quotes the marks
 * between fields, so a converted format keeps its own, while a bare / or : takes the one in the
 * settings.
 */
#include "settings/datetime/DateTimePattern.h"

#include <algorithm>
#include <cstdio>

namespace nv {
namespace {

// A regional format that names another would recurse; two levels are all a pattern needs.
constexpr int kMaxNesting = 2;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `digits` is a least width filled with zeros: 7 in 2 digits is 07, and 2026 in 1 digit stays
// 2026.
std::string Number(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

class TFormatter {
 public:
  TFormatter(const TDateTime& at, const TFormatSettings& settings) : fAt(at), fSettings(settings) {}

  void Format(std::string_view pattern, int nesting) {
    // The caller's pattern is level 0, so levels 0 to 2 write and level 3 adds nothing. This is
    // what ends a short date format that contains ddddd.
    if (nesting > kMaxNesting) return;
    // Nested calls pass here too, so an empty regional format also acts as c.
    if (pattern.empty()) pattern = "c";
    char last = 0;  // the last letter seen, lower case
    for (size_t i = 0; i < pattern.size();) {
      const char c = pattern[i];
      if (c == '\'' || c == '"') {
        const size_t close = pattern.find(c, i + 1);
        // A quote that is not closed runs to the end of the pattern.
        const size_t end = close == std::string_view::npos ? pattern.size() : close;
        fOut.append(pattern.substr(i + 1, end - i - 1));
        i = end == pattern.size() ? end : end + 1;
        continue;
      }
      size_t run = 1;
      while (IsLetter(c) && i + run < pattern.size() && pattern[i + run] == c) ++run;
      const char token = Lower(c);
      // In "h mm mm" the first mm is the minute. `last` then becomes m, not n, so the second mm is
      // the month. Blanks, separators and quoted text leave `last` alone, which is why hh:mm
      // works.
      if (token == 'm' && last == 'h' && run <= 2) {
        Token('n', c, run, nesting);
      } else {
        Token(token, c, run, nesting);
      }
      if (IsLetter(c)) last = token;
      i += run;
    }
  }

  std::string Take() { return std::move(fOut); }

 private:
  // `token` is the lower-case letter (or the character) of a run of `run` times `c`.
  void Token(char token, char c, size_t run, int nesting) {
    const bool longForm = run >= 2;
    switch (token) {
      case 'd':
        Day(run, nesting);
        break;
      case 'm':
        Month(run);
        break;
      case 'y':
        fOut += run <= 2 ? Number(fAt.Year % 100, 2) : Number(fAt.Year, 4);
        break;
      case 'h':
        fOut += Number(fAt.Hour, longForm ? 2 : 1);
        break;
      case 'n':
        fOut += Number(fAt.Minute, longForm ? 2 : 1);
        break;
      case 's':
        fOut += Number(fAt.Second, longForm ? 2 : 1);
        break;
      case 't':
        Format(longForm ? fSettings.LongTimeFormat : fSettings.ShortTimeFormat, nesting + 1);
        break;
      case 'c':
        Format(fSettings.ShortDateFormat, nesting + 1);
        if (fAt.Hour != 0 || fAt.Minute != 0 || fAt.Second != 0) {
          fOut += ' ';
          Format(fSettings.LongTimeFormat, nesting + 1);
        }
        break;
      case '/':
        fOut += fSettings.DateSeparator;
        break;
      case ':':
        fOut += fSettings.TimeSeparator;
        break;
      default:
        // Letters without a meaning come as a whole run, so the run is written back at its full
        // length and in its own case.
        fOut.append(run, c);
        break;
    }
  }

  void Day(size_t run, int nesting) {
    const int weekday = DayOfWeek(fAt.Year, fAt.Month, fAt.Day);
    switch (run) {
      case 1:
        fOut += Number(fAt.Day, 1);
        break;
      case 2:
        fOut += Number(fAt.Day, 2);
        break;
      case 3:
        fOut += fSettings.ShortDayNames[weekday];
        break;
      case 4:
        fOut += fSettings.LongDayNames[weekday];
        break;
      case 5:
        Format(fSettings.ShortDateFormat, nesting + 1);
        break;
      default:
        Format(fSettings.LongDateFormat, nesting + 1);
        break;
    }
  }

  void Month(size_t run) {
    // The remainder keeps the index within the twelve names even for a month outside 1 to 12.
    const size_t index = static_cast<size_t>(fAt.Month - 1) % 12;
    switch (run) {
      case 1:
        fOut += Number(fAt.Month, 1);
        break;
      case 2:
        fOut += Number(fAt.Month, 2);
        break;
      case 3:
        fOut += fSettings.ShortMonthNames[index];
        break;
      default:
        fOut += fSettings.LongMonthNames[index];
        break;
    }
  }

  // Both are references, so the arguments must outlive the formatter; FormatDateTime keeps it
  // local.
  const TDateTime& fAt;
  const TFormatSettings& fSettings;
  std::string fOut;
};

// Appends `text` so that it is formatted as it stands: in double quotes, a double quote in
// single ones.
void AppendLiteral(std::string& pattern, std::string_view text) {
  // A piece reaches up to the next quote of its own kind: a"b becomes "a" and then '"b'. As
  // text[i] is not that quote, a piece has at least one character and the loop advances.
  for (size_t i = 0; i < text.size();) {
    const char quote = text[i] == '"' ? '\'' : '"';
    const size_t end = std::min(text.size(), text.find(quote == '"' ? '"' : '\'', i));
    pattern += quote;
    pattern.append(text.substr(i, end - i));
    pattern += quote;
    i = end;
  }
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day falls at the end of the
  // counted year. For 7 March 2026 the sum is 2026+506-20+5+2+7 = 2526, and 2526 % 7 is 6,
  // Saturday.
  if (month < 3) --year;
  const int weekday =
      (year + year / 4 - year / 100 + year / 400 + kOffsets[(month - 1) % 12] + day) % 7;
  return weekday < 0 ? weekday + 7 : weekday;
}

std::string FormatDateTime(std::string_view pattern, const TDateTime& at,
                           const TFormatSettings& settings) {
  TFormatter formatter(at, settings);
  formatter.Format(pattern, 0);
  return formatter.Take();
}

std::vector<std::string> SplitQuotedList(std::string_view text) {
  std::vector<std::string> items;
  // Whatever lies between two quoted items is skipped, and an opening quote without a partner ends
  // the list.
  for (size_t i = 0; i < text.size();) {
    const size_t open = text.find('"', i);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    items.emplace_back(text.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  return items;
}

const std::vector<std::string>& DateFormats() {
  static const auto formats = SplitQuotedList(
      R"("dd/mm/yy","dddd d mmmm, yyyy","dd-mmm-yy","dd-mm-yy","dd mmmm yy","dd mmmm yyy",)"
      R"("mm yy","mm-yy","c","ddddd")");
  return formats;
}

const std::vector<std::string>& TimeFormats() {
  static const auto formats = SplitQuotedList(R"("hh:nn:ss","hh:nn","h:n","t","tt")");
  return formats;
}

std::optional<std::string> StampPattern(int option, const std::string& dateFormat,
                                        const std::string& timeFormat) {
  switch (option) {
    case 0:
      return dateFormat;
    case 1:
      return timeFormat;
    case 2:
      // Two empty patterns give a single blank, which is no longer the empty pattern and so does
      // not act as c.
      return dateFormat + ' ' + timeFormat;
    default:
      return std::nullopt;
  }
}

std::string PatternFromUnicodeFormat(std::string_view format) {
  std::string pattern;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      // '' is a quote; 'text' is text, where '' stands for a quote too.
      if (i + 1 < format.size() && format[i + 1] == '\'') {
        pattern += "\"'\"";
        i += 2;
        continue;
      }
      std::string text;
      // The loop leaves `i` behind the closing quote; without one, the rest of the format is text.
      for (++i; i < format.size(); ++i) {
        if (format[i] != '\'') {
          text += format[i];
        } else if (i + 1 < format.size() && format[i + 1] == '\'') {
          text += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      AppendLiteral(pattern, text);
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const std::string_view token = format.substr(i, run);
    i += run;
    switch (c) {
      case 'd':
        // The cap matters: five d would mean the short date format in this language.
        pattern.append(std::min<size_t>(run, 4), 'd');
        break;
      case 'M':
      case 'L':
        pattern.append(std::min<size_t>(run, 4), 'm');
        break;
      case 'y':
        pattern.append(run == 2 ? 2 : 4, 'y');
        break;
      case 'h':
      case 'H':
      case 'k':
      case 'K':
        pattern.append(std::min<size_t>(run, 2), 'h');
        break;
      case 'm':
        // Minutes become n, so they do not depend on an h standing before them.
        pattern.append(std::min<size_t>(run, 2), 'n');
        break;
      case 's':
        pattern.append(std::min<size_t>(run, 2), 's');
        break;
      case 'a':
      case 'A':
      case 'p':
      case 'P':
      case 't':
      case 'z':
      case 'Z':
        break;
      default:
        if (IsLetter(c)) break;  // a field without a counterpart
        // Bytes of a multi-byte UTF-8 character may be quoted one by one; formatting puts them
        // side by side again.
        AppendLiteral(pattern, token);
        break;
    }
  }
  // Blanks left at either end by a dropped field (am/pm, time zone).
  constexpr std::string_view kBlank = "\" \"";
  // Repeats because "h:mm:ss AP t" leaves two quoted blanks in a row at its end.
  while (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, kBlank) == 0) {
    pattern.resize(pattern.size() - 3);
  }
  while (pattern.size() >= 3 && pattern.compare(0, 3, kBlank) == 0) pattern.erase(0, 3);
  return pattern;
}

std::string SeparatorOf(std::string_view format, std::string_view fallback) {
  bool inField = false;
  for (const char c : format) {
    // Stops at the first quoted text, so a format without a separator before it gives `fallback`.
    if (c == '\'') break;
    if (IsLetter(c)) {
      inField = true;
    } else if (inField && c != ' ' && c != ',') {
      return std::string(1, c);
    }
  }
  return std::string(fallback);
}

}  // namespace nv
