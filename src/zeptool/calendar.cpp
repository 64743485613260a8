// calendar.cpp: Gregorian month lengths and week days, and the 16-bit packed
// date (days since 1900-01-01) with its conversions to day, month and year,
// to a local-midnight time_t and back.
#include <string.h>
#include <time.h>

#include "zeptool.h"

namespace {

// Days of January to December in a common year.
constexpr Byte dm[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Month codes of the week-day sum, January to December.
constexpr Byte k_Mon[12] = {1, 4, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6};
// Century codes of the week-day sum, the first for 1700 to 1799; only the
// first four are used, since they repeat every 400 years.
constexpr Byte k_Cent[6] = {4, 2, 0, 6, 4, 2};

constexpr bool is_leap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Leap years among 1 .. year.
constexpr unsigned leaps_through(unsigned year) { return year / 4 - year / 100 + year / 400; }

// mktime of local midnight of a date, daylight-saving time taken as off.
time_t local_midnight(unsigned day, unsigned month, unsigned year) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_mon = static_cast<int>(month) - 1;
  tm.tm_year = static_cast<int>(year) - 1900;
  return mktime(&tm);
}

}  // namespace

extern "C" {

Byte zeptool_GetMonthDays(Byte month, Word year) {
  if (month < 1 || month > 12) return 0;
  return static_cast<Byte>(dm[month - 1] + (month == 2 && is_leap(year)));
}

int8_t zeptool_GetWeekDay(Byte day, Byte month, Word year) {
  if (month < 1 || month > 12 || day == 0 || day > 31 || year < 1700) return -1;
  const unsigned yy = year % 100;
  const unsigned cent = k_Cent[((year - 1700u) / 100) % 4];
  unsigned mon = k_Mon[month - 1];
  if (is_leap(year) && month <= 2) mon = (month == 1) ? 0 : 3;
  return static_cast<int8_t>((yy + yy / 4 + cent + mon + day + 6) % 7);
}

Byte zeptool_GetFirstMonthDayWeekDay(Byte month, Word year, Byte day, Byte wd, Byte *rows) {
  if (day < 1 || day > 31 || wd > 6 || year == 0 || month < 1 || month > 12) return 0;
  const unsigned days = zeptool_GetMonthDays(month, year);
  if (day > days) return 0;
  const unsigned first = (wd + 7u - (day - 1u) % 7) % 7;
  if (rows) *rows = static_cast<Byte>((days + first + 6) / 7);
  return static_cast<Byte>(first + 1);
}

// Counts in four-year blocks of 1461 days in a count shifted by one day from
// 1900-03-01 on, which gives 1900 a 29 February that no packed date reaches;
// the block rule then holds up to 2079, where the packed range ends.
int zeptool_GetDate16bComp(Word v, Word *day, Word *month, Word *year) {
  const unsigned shifted = v >= 59 ? v + 1u : v;
  unsigned c = shifted % 1461;
  unsigned y = 1900 + 4 * (shifted / 1461);
  if (c >= 366) {
    c -= 366;
    ++y;
    while (c >= 365) {
      c -= 365;
      ++y;
    }
  }
  unsigned m = 0;
  for (;;) {
    const unsigned len = dm[m] + (m == 1 && y % 4 == 0);
    if (c < len) break;
    c -= len;
    ++m;
  }
  *day = static_cast<Word>(c + 1);
  *month = static_cast<Word>(m + 1);
  *year = static_cast<Word>(y);
  return 0;
}

int zeptool_GetDate16b2uDT(Word v, time_t *t) {
  if (!t) return -1;
  if (v == 0) {
    *t = 0;
    return 1;
  }
  Word day, month, year;
  zeptool_GetDate16bComp(v, &day, &month, &year);
  *t = local_midnight(day, month, year);
  return *t == -1 ? -2 : 0;
}

int64_t zeptool_ComposeDate(Byte kind, Byte day, Byte month, Word year) {
  if (day == 0 || day > 31 || month == 0 || month > 12) return 0;
  if (day > zeptool_GetMonthDays(month, year)) return 0;
  if (kind == 2) {
    const Word c = static_cast<Word>(year - 1900);
    if (c > 227) return 0;
    // The true Gregorian count, so that 2100 (not a leap year) stays right.
    int64_t days = 365 * int64_t{c} + leaps_through(year - 1u) - leaps_through(1899);
    for (Byte m = 1; m < month; ++m) days += zeptool_GetMonthDays(m, year);
    return days + day - 1;
  }
  if (kind == 5) {
    if (year < 1970) return 0;
    return local_midnight(day, month, year);
  }
  return 0;
}

}  // extern "C"
