// SPDX-License-Identifier: MIT
// calendar.cpp: Gregorian month lengths and week days, and the 16-bit packed
// date (days since 1900-01-01) with its conversions to day, month and year,
// to a local-midnight time_t and back.
#include "calendar.hpp"

#include <limits.h>
#include <string.h>
#include <time.h>

#include "zeptool.h"

namespace {
using zep::detail::dm;
using zep::detail::is_leap;

// Month codes of the week-day sum, January to December.
constexpr Byte k_Mon[12] = {1, 4, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6};
// Century codes of the week-day sum, the first for 1700 to 1799; only the
// first four are used, since they repeat every 400 years.
constexpr Byte k_Cent[6] = {4, 2, 0, 6, 4, 2};

// The date of tm as one number that grows with the date; negative before
// 1900.
long date_key(const struct tm &tm) { return tm.tm_year * 10000L + tm.tm_mon * 100L + tm.tm_mday; }

// The local date of t as a date_key; k_no_date when localtime_r cannot
// break it down.
constexpr long k_no_date = LONG_MIN;
long local_date(time_t t) {
  struct tm tm;
  return localtime_r(&t, &tm) ? date_key(tm) : k_no_date;
}

// Local midnight of a date, daylight-saving time taken as off. Where that
// instant lies on another date, or mktime cannot place it, the first instant
// of the date in local time is taken instead: where a zone's standard time
// runs ahead of its flagged clock (Europe/Dublin in winter, Africa/Casablanca
// in Ramadan) midnight lands on the day before, and where standard time
// itself jumps forward over midnight (Antarctica/Casey 2016-10-22, whose day
// starts at 03:00) glibc's mktime refuses the 00:00 that does not exist.
time_t local_midnight(unsigned day, unsigned month, unsigned year) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_mon = static_cast<int>(month) - 1;
  tm.tm_year = static_cast<int>(year) - 1900;
  const long want = date_key(tm);
  // mktime gives -1 both on failure and for the second before the epoch; a
  // success fills in tm_yday, a failure leaves it alone.
  tm.tm_yday = -1;
  const time_t t = mktime(&tm);
  const bool placed = t != -1 || tm.tm_yday != -1;
  if (placed && local_date(t) == want) return t;
  // Offsets from Greenwich stay below a day, so the local date begins within
  // two days of its Greenwich midnight; the local date grows with the
  // instant, so halving finds its start.
  constexpr time_t k_two_days = time_t{2} * 86400;
  const time_t greenwich = zep::detail::greenwich_seconds(day, month, year, 0, 0, 0);
  time_t before = greenwich - k_two_days, first = greenwich + k_two_days;
  const long low = local_date(before), high = local_date(first);
  if (low == k_no_date || low >= want || high < want) return placed ? t : -1;
  while (first - before > 1) {
    const time_t mid = before + (first - before) / 2;
    const long date = local_date(mid);
    if (date == k_no_date) return placed ? t : -1;
    (date >= want ? first : before) = mid;
  }
  return first;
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
    return zep::detail::days_since_1900(day, month, year);
  }
  if (kind == 5) {
    if (year < 1970) return 0;
    return local_midnight(day, month, year);
  }
  return 0;
}

}  // extern "C"
