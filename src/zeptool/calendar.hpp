// SPDX-License-Identifier: MIT
// calendar.hpp: the Gregorian day count shared by the packed dates and the
// RFC 1123 reader, so that both count days the same way.
#pragma once

#include <stdint.h>

namespace zep::detail {

// Days of January to December in a common year.
inline constexpr uint8_t dm[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days of the months before January .. December in a common year.
struct MonthStarts {
  uint16_t days[12];
};
constexpr MonthStarts month_starts() {
  MonthStarts s{};
  for (int m = 1; m < 12; ++m) s.days[m] = static_cast<uint16_t>(s.days[m - 1] + dm[m - 1]);
  return s;
}
inline constexpr MonthStarts k_days_before_month = month_starts();
static_assert(k_days_before_month.days[11] == 334);

constexpr bool is_leap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Leap years among 1 .. year.
constexpr int64_t leaps_through(unsigned year) { return year / 4 - year / 100 + year / 400; }

// Days from 1900-01-01 to the given date, for a year from 1 on and a month
// 1 .. 12. The day is not checked against the month: day 0 is the last day
// of the month before and 31 February is 3 March (2 March in a leap year),
// as mktime normalises them.
constexpr int64_t days_since_1900(unsigned day, unsigned month, unsigned year) {
  return 365 * (int64_t{year} - 1900) + leaps_through(year - 1) - leaps_through(1899) +
         k_days_before_month.days[month - 1] + (month > 2 && is_leap(year)) + day - 1;
}

// The day of the Unix epoch, 1970-01-01, in that count.
inline constexpr int64_t k_epoch_day = days_since_1900(1, 1, 1970);
static_assert(k_epoch_day == 25567);
static_assert(days_since_1900(6, 6, 2079) == 65535);
static_assert(days_since_1900(1, 3, 2100) == 73108);

// Seconds since the epoch of a Greenwich date and time of day.
constexpr int64_t greenwich_seconds(unsigned day, unsigned month, unsigned year, int64_t hour,
                                    int64_t minute, int64_t second) {
  return (days_since_1900(day, month, year) - k_epoch_day) * 86400 + hour * 3600 + minute * 60 +
         second;
}

}  // namespace zep::detail
