// SPDX-License-Identifier: MIT
// Month lengths, week days and the 16-bit packed date, checked against the
// C++20 calendar over whole ranges.
#include <gtest/gtest.h>
#include <stdio.h>
#include <time.h>

#include <chrono>
#include <string>

#include "time_zone.h"
#include "zeptool.h"

namespace {

namespace chr = std::chrono;

constexpr chr::sys_days k_epoch1900 = chr::year{1900} / 1 / 1;

chr::year_month_day ymd_of(unsigned d, unsigned m, unsigned y) {
  return chr::year{int(y)} / chr::month{m} / chr::day{d};
}

// GCC 12 has no stream output for the calendar types.
std::string show(chr::year_month_day ymd) {
  char buf[16];
  snprintf(buf, sizeof buf, "%d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
           unsigned(ymd.day()));
  return buf;
}

TEST(MonthDays, LeapYearsAndRefusedMonths) {
  struct Case {
    Byte month;
    Word year;
    Byte days;
  } const cases[] = {
      {2, 1900, 28}, {2, 2000, 29},  {2, 2100, 28}, {2, 2024, 29}, {2, 2023, 28},  {1, 2023, 31},
      {4, 2023, 30}, {12, 2023, 31}, {0, 2024, 0},  {13, 2024, 0}, {255, 2024, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.days, zeptool_GetMonthDays(c.month, c.year)) << int(c.month) << "/" << c.year;
}

TEST(MonthDays, AgreesWithCalendar) {
  for (int y = 1; y <= 3000; ++y)
    for (unsigned m = 1; m <= 12; ++m) {
      const auto last = chr::year{y} / chr::month{m} / chr::last;
      ASSERT_EQ(unsigned(last.day()), zeptool_GetMonthDays(Byte(m), Word(y))) << y << "/" << m;
    }
}

TEST(WeekDay, EdgeCases) {
  struct Case {
    Byte day, month;
    Word year;
    int8_t wd;
  } const cases[] =
      {
          {1, 1, 2000, 6},   {29, 2, 2024, 4}, {1, 1, 2300, 1},  {31, 12, 1699, -1},
          {32, 1, 2000, -1}, {0, 1, 2000, -1}, {1, 0, 2000, -1}, {1, 13, 2000, -1},
          {31, 2, 2023, 5},  // no check against the month's length
          {1, 1, 1700, 5},
      };
  for (const auto &c : cases)
    EXPECT_EQ(c.wd, zeptool_GetWeekDay(c.day, c.month, c.year))
        << int(c.day) << "." << int(c.month) << "." << c.year;
}

TEST(WeekDay, AgreesWithCalendarFrom1700To2400) {
  const chr::sys_days last = chr::year{2400} / 12 / 31;
  for (chr::sys_days d = chr::year{1700} / 1 / 1; d <= last; d += chr::days{1}) {
    const chr::year_month_day ymd{d};
    const int8_t got = zeptool_GetWeekDay(Byte(unsigned(ymd.day())), Byte(unsigned(ymd.month())),
                                          Word(int(ymd.year())));
    ASSERT_EQ(int(chr::weekday{d}.c_encoding()), got) << show(ymd);
  }
}

TEST(FirstMonthDayWeekDay, EdgeCases) {
  Byte rows = 0;
  EXPECT_EQ(5, zeptool_GetFirstMonthDayWeekDay(2, 2024, 29, 4, &rows));
  EXPECT_EQ(5, rows);
  rows = 99;
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(2, 2024, 30, 4, &rows));
  EXPECT_EQ(99, rows);  // untouched when refused
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(2, 2024, 0, 4, &rows));
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(2, 2024, 1, 7, &rows));
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(2, 0, 1, 1, &rows));
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(0, 2024, 1, 1, &rows));
  EXPECT_EQ(0, zeptool_GetFirstMonthDayWeekDay(13, 2024, 1, 1, &rows));
  // A null rows pointer is allowed; February 2015 starts on a Sunday and fills 4 rows.
  EXPECT_EQ(1, zeptool_GetFirstMonthDayWeekDay(2, 2015, 28, 6, nullptr));
  EXPECT_EQ(1, zeptool_GetFirstMonthDayWeekDay(2, 2015, 28, 6, &rows));
  EXPECT_EQ(4, rows);
  // August 2026 starts on a Saturday and spreads over 6 rows.
  EXPECT_EQ(7, zeptool_GetFirstMonthDayWeekDay(8, 2026, 31, 1, &rows));
  EXPECT_EQ(6, rows);
}

TEST(FirstMonthDayWeekDay, AgreesWithCalendarForEveryDay) {
  for (int y = 1999; y <= 2001; ++y)
    for (unsigned m = 1; m <= 12; ++m) {
      const chr::sys_days first = chr::year{y} / chr::month{m} / 1;
      const unsigned want = chr::weekday{first}.c_encoding();
      const unsigned days = zeptool_GetMonthDays(Byte(m), Word(y));
      const unsigned want_rows = (want + days - 1) / 7 + 1;  // row of the last day, plus one
      for (unsigned d = 1; d <= days; ++d) {
        const Byte wd = Byte(chr::weekday{first + chr::days{d - 1}}.c_encoding());
        Byte rows = 0;
        ASSERT_EQ(want + 1, zeptool_GetFirstMonthDayWeekDay(Byte(m), Word(y), Byte(d), wd, &rows))
            << y << "/" << m << "/" << d;
        ASSERT_EQ(want_rows, rows) << y << "/" << m;
      }
    }
}

TEST(PackedDate, DecodesEdgeCases) {
  struct Case {
    Word v, day, month, year;
  } const cases[] = {
      {0, 1, 1, 1900},      {58, 28, 2, 1900},    {59, 1, 3, 1900},   {364, 31, 12, 1900},
      {1460, 1, 1, 1904},   {1825, 31, 12, 1904}, {1826, 1, 1, 1905}, {36524, 1, 1, 2000},
      {36583, 29, 2, 2000}, {65535, 6, 6, 2079},
  };
  for (const auto &c : cases) {
    Word d = 0, m = 0, y = 0;
    EXPECT_EQ(0, zeptool_GetDate16bComp(c.v, &d, &m, &y));
    EXPECT_EQ(c.day, d) << c.v;
    EXPECT_EQ(c.month, m) << c.v;
    EXPECT_EQ(c.year, y) << c.v;
  }
}

TEST(PackedDate, EveryValueDecodesAndComposesBack) {
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    Word d = 0, m = 0, y = 0;
    ASSERT_EQ(0, zeptool_GetDate16bComp(Word(v), &d, &m, &y));
    const chr::year_month_day want{k_epoch1900 + chr::days{v}};
    ASSERT_EQ(want, ymd_of(d, m, y)) << v;
    ASSERT_EQ(int64_t(v), zeptool_ComposeDate(2, Byte(d), Byte(m), y)) << show(want);
  }
}

TEST(ComposeDate, KindTwoCountsGregorianDaysThrough2127) {
  const chr::sys_days last = chr::year{2127} / 12 / 31;
  for (chr::sys_days d = k_epoch1900; d <= last; d += chr::days{1}) {
    const chr::year_month_day ymd{d};
    ASSERT_EQ((d - k_epoch1900).count(),
              zeptool_ComposeDate(2, Byte(unsigned(ymd.day())), Byte(unsigned(ymd.month())),
                                  Word(int(ymd.year()))))
        << show(ymd);
  }
}

TEST(ComposeDate, EdgeCasesAndRefusals) {
  struct Case {
    Byte kind, day, month;
    Word year;
    int64_t want;
  } const cases[] = {
      {2, 31, 12, 1904, 1825},
      {2, 1, 1, 2000, 100 * 365 + 24},
      {2, 29, 2, 2000, 100 * 365 + 24 + 59},
      {2, 7, 6, 2079, 65536},
      {2, 1, 3, 2100, 73108},  // 2100 has no 29 February
      {2, 31, 12, 2127, 83274},
      {2, 29, 2, 1900, 0},
      {2, 31, 12, 1899, 0},
      {2, 1, 1, 2128, 0},
      {2, 29, 2, 2100, 0},
      {2, 31, 4, 2000, 0},
      {2, 0, 1, 2000, 0},
      {2, 32, 1, 2000, 0},
      {2, 1, 0, 2000, 0},
      {2, 1, 13, 2000, 0},
      {5, 1, 1, 1969, 0},
      {5, 31, 12, 1969, 0},
      {0, 1, 1, 2000, 0},
      {1, 1, 1, 2000, 0},
      {3, 1, 1, 2000, 0},
      {255, 1, 1, 2000, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, zeptool_ComposeDate(c.kind, c.day, c.month, c.year))
        << int(c.kind) << ": " << int(c.day) << "." << int(c.month) << "." << c.year;
}

// Seconds of local midnight in a zone east of Greenwich by `east` seconds.
int64_t midnight(chr::year_month_day ymd, int64_t east) {
  return chr::sys_days{ymd}.time_since_epoch().count() * 86400 - east;
}

TEST(ComposeDate, KindFiveIsLocalMidnight) {
  for (const auto &[tz, east] :
       {std::pair{"UTC0", 0}, std::pair{"<+0530>-5:30", 19800}, std::pair{"<-03>3", -10800}}) {
    zep::test::ScopedTimeZone zone(tz);
    for (const auto ymd : {ymd_of(1, 1, 1970), ymd_of(29, 2, 2000), ymd_of(31, 12, 2037),
                           ymd_of(1, 3, 2100), ymd_of(6, 6, 2079)})
      EXPECT_EQ(midnight(ymd, east),
                zeptool_ComposeDate(5, Byte(unsigned(ymd.day())), Byte(unsigned(ymd.month())),
                                    Word(int(ymd.year()))))
          << tz << " " << show(ymd);
  }
}

TEST(PackedDateToLocalMidnight, ResultsAndStatuses) {
  time_t t = 12345;
  EXPECT_EQ(1, zeptool_GetDate16b2uDT(0, &t));
  EXPECT_EQ(0, t);
  EXPECT_EQ(-1, zeptool_GetDate16b2uDT(1, nullptr));

  for (const auto &[tz, east] : {std::pair{"UTC0", 0}, std::pair{"<+0530>-5:30", 19800}}) {
    zep::test::ScopedTimeZone zone(tz);
    for (unsigned v = 1; v <= 0xFFFF; v += 97) {
      ASSERT_EQ(0, zeptool_GetDate16b2uDT(Word(v), &t)) << v;
      ASSERT_EQ(midnight(chr::year_month_day{k_epoch1900 + chr::days{v}}, east), t) << tz << v;
    }
    ASSERT_EQ(0, zeptool_GetDate16b2uDT(0xFFFF, &t));
    EXPECT_EQ(midnight(ymd_of(6, 6, 2079), east), t);
  }
}

TEST(PackedDateToLocalMidnight, StandardTimeEvenInSummer) {
  // Central European zone: 1 July 2000 is in summer time, which the packed
  // date's midnight does not take into account (01:00 CEST).
  zep::test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  time_t t = 0;
  const Word v = Word(zeptool_ComposeDate(2, 1, 7, 2000));
  ASSERT_EQ(0, zeptool_GetDate16b2uDT(v, &t));
  EXPECT_EQ(midnight(ymd_of(1, 7, 2000), 3600), t);
  EXPECT_EQ(t, zeptool_ComposeDate(5, 1, 7, 2000));
}

// Real zones of Debian's tzdata. Local midnight with daylight-saving time
// taken as off is kept where it falls on the date (00:00 in winter, 01:00
// in summer); Dublin's winter clock and Casablanca's Ramadan clock are
// flagged as the daylight-saving ones, an hour behind standard time, so
// there the result is the first instant of the date: 00:00 on their clock.
// Where standard time itself jumps forward over midnight, 00:00 does not
// exist and mktime refuses it; the date still begins, at the end of the
// jump. Every function that composes a date this way agrees.
TEST(LocalMidnight, OnTheRequestedDateInRealZones) {
  const struct {
    const char *tz;
    unsigned d, m, y;
    int64_t east;  // the expected instant is 00:00 of the date at this offset
  } cases[] = {
      {"Europe/Dublin", 15, 1, 2024, 0},  // GMT, flagged as daylight saving
      {"Europe/Dublin", 31, 3, 2024, 0},  // IST from 01:00 GMT on
      {"Europe/Dublin", 15, 7, 2024, 3600},
      {"Europe/Dublin", 27, 10, 2024, 3600},  // GMT from 01:00 GMT on
      {"Africa/Casablanca", 1, 4, 2024, 0},   // Ramadan: +00, flagged
      {"Africa/Casablanca", 1, 6, 2024, 3600},
      {"America/New_York", 15, 1, 2024, -18000},
      {"America/New_York", 15, 7, 2024, -18000},  // 01:00 EDT
      {"America/Havana", 10, 3, 2024, -18000},    // 00:00 does not exist: 01:00 CDT
      {"America/Havana", 3, 11, 2024, -18000},    // 00:00 twice: standard time's
      {"Europe/London", 31, 3, 2024, 0},
      // Standard time jumps over midnight: the day starts at the jump's end.
      {"Antarctica/Casey", 22, 10, 2016, 28800},           // +08 to +11: 03:00
      {"America/Rio_Branco", 24, 6, 2008, -18000},         // -05 to -04: 01:00
      {"Asia/Dili", 17, 9, 2000, 28800},                   // +08 to +09: 01:00
      {"Australia/Lord_Howe", 1, 3, 1981, 36000},          // +10 to +1030: 00:30
      {"America/Argentina/Tucuman", 13, 6, 2004, -14400},  // -04 to -03: 01:00
  };
  for (const auto &c : cases) {
    zep::test::ScopedTimeZone zone(c.tz);
    const auto ymd = ymd_of(c.d, c.m, c.y);
    const std::string where = std::string(c.tz) + " " + show(ymd);
    const int64_t want = midnight(ymd, c.east);
    EXPECT_EQ(want, zeptool_ComposeDate(5, Byte(c.d), Byte(c.m), Word(c.y))) << where;
    time_t t = 0;
    EXPECT_EQ(0, zeptool_GetDate16b2uDT(
                     Word(zeptool_ComposeDate(2, Byte(c.d), Byte(c.m), Word(c.y))), &t))
        << where;
    EXPECT_EQ(want, t) << where;
    char text[16];
    snprintf(text, sizeof text, "%u/%u/%u", c.d, c.m, c.y);
    EXPECT_EQ(want, zeptool_GetDateV(text, 5, 2)) << where;
    struct tm local;
    ASSERT_NE(nullptr, localtime_r(&t, &local));
    EXPECT_EQ(int(c.d), local.tm_mday) << where;
  }
}

}  // namespace
