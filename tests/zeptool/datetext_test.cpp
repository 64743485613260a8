// SPDX-License-Identifier: MIT
// Date and time texts and their parsers: the styles and placeholders, round
// trips over whole ranges, refusals, and short texts before an inaccessible page.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <chrono>
#include <climits>
#include <string>

#include "support/guarded.h"
#include "time_zone.h"
#include "zeptool.h"

namespace {

namespace chr = std::chrono;

// Counts ten-thousandths of a second since midnight, so f runs from 0 to 9999. For example,
// packed32(12, 34, 56, 6789) is 432000000 + 20400000 + 560000 + 6789 = 452966789. A u32 holds a
// little over 119 hours of these units.
constexpr u32 packed32(u32 h, u32 m, u32 s, u32 f = 0) {
  return h * 36000000 + m * 600000 + s * 10000 + f;
}
// Counts two-second units since midnight, so an odd second is rounded down. 12:34:06 becomes 21600
// + 1020 + 3 = 22623, and a whole day is 43200 units, which fits 16 bits.
constexpr Word packed16(unsigned h, unsigned m, unsigned s) {
  return Word(h * 1800 + m * 30 + s / 2);
}

// V is the packed type the writer takes: u32 for 32-bit times, Word for 16-bit times and dates.
template <typename V>
struct TextCase {
  V value;
  Byte style;
  const char *text;
};

// Styles 1 to 4 read the value as ten-thousandths of a second, but 5 and 6 read it as plain
// seconds: 3725 is 1 h 2 min 5 s, or 62 minutes and 5 seconds. Zero means "not set" and gives
// dashes in the shape of the style; a style without a form gives an empty text either way.
TEST(Time32Text, StylesAndPlaceholders) {
  const u32 t = packed32(12, 34, 56, 6789);
  const TextCase<u32> cases[] = {
      {t, 1, "12:34"},
      {t, 2, "12:34:56"},
      {t, 3, "12:34:56.6789"},
      {t, 4, "123456"},
      {t, 0, ""},
      {t, 7, ""},
      {t, 255, ""},
      {packed32(1, 2, 3, 4), 3, "01:02:03.0004"},
      {3725, 5, "1:02:05"},
      {3725, 6, "62:05"},
      {packed32(100, 0, 0), 2, "100:00:00"},  // hours are not limited to 23
      {0xFFFFFFFFu, 3, "119:18:16.729"},      // cut to 13 characters
      {0xFFFFFFFFu, 5, "1193046:28:15"},
      {0xFFFFFFFFu, 6, "71582788:15"},
      {0, 1, "--:--"},
      {0, 2, "--:--:--"},
      {0, 3, "--:--:--.----"},
      {0, 4, "------"},
      {0, 5, "-:--:--"},
      {0, 6, "-:--"},
      {0, 0, ""},
      {0, 7, ""},
  };
  // The cast to int makes a failure message show the style as a number even where Byte is a
  // character type.
  for (const auto &c : cases)
    EXPECT_STREQ(c.text, zeptool_GetTime32b(c.value, c.style)) << c.value << " " << int(c.style);
}

// The 16-bit form has no fraction, so style 3 ends in .0000. The largest value, 65535, is 36 *
// 1800 + 24 * 30 + 15 units, hence 36:24:30. Styles 5 and 6 again take plain seconds, not
// two-second units.
TEST(Time16Text, StylesAndPlaceholders) {
  const Word v = packed16(12, 34, 6);
  const TextCase<Word> cases[] = {
      {v, 1, "12:34"},
      {v, 2, "12:34:06"},
      {v, 3, "12:34:06.0000"},
      {v, 4, "123406"},
      {v, 7, ""},
      {v, 0, ""},
      {3725, 5, "1:02:05"},
      {3725, 6, "62:05"},
      {0xFFFF, 2, "36:24:30"},
      {0, 6, "-:--"},
      {0, 3, "--:--:--.----"},
      {0, 1, "--:--"},
      {0, 2, "--:--:--"},
      {0, 4, "------"},
      {0, 5, "-:--:--"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.text, zeptool_GetTime16b(c.value, c.style)) << c.value << " " << int(c.style);
}

TEST(Date16Text, StylesAndPlaceholders) {
  // A packed date is the number of days since 1900-01-01. Styles 1, 2 and 3 order the parts as
  // month-day-year, day-month-year and year-month-day; 9, 10 and 11 repeat these orders with a
  // two-digit year.
  const Word y2k = 36524, eve = 36523;  // 2000-01-01, 1999-12-31
  // An unknown style behaves differently for the two kinds of value: style 5 gives an empty text
  // for a set date but the short dashes for date 0. Style 0 is empty for both.
  const TextCase<Word> cases[] = {
      {y2k, 1, "1/1/2000"},   {y2k, 2, "1/1/2000"},
      {y2k, 3, "2000/1/1"},   {y2k, 4, "20000101"},
      {y2k, 9, "1/1/00"},     {y2k, 10, "1/1/00"},
      {y2k, 11, "00/1/1"},    {y2k, 5, ""},
      {y2k, 8, ""},           {y2k, 12, ""},
      {y2k, 0, ""},           {eve, 1, "12/31/1999"},
      {eve, 2, "31/12/1999"}, {eve, 3, "1999/12/31"},
      {eve, 4, "19991231"},   {eve, 9, "12/31/99"},
      {eve, 10, "31/12/99"},  {eve, 11, "99/12/31"},
      {65535, 1, "6/6/2079"}, {1, 4, "19000102"},
      {0, 1, "--/--/----"},   {0, 2, "--/--/----"},
      {0, 3, "----/--/--"},   {0, 4, "--------"},
      {0, 9, "--/--/--"},     {0, 5, "--/--/--"},
      {0, 200, "--/--/--"},   {0, 0, ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.text, zeptool_GetDate16b(c.value, c.style)) << c.value << " " << int(c.style);
}

TEST(Date16Text, EveryDateAgreesWithCalendar) {
  const chr::sys_days epoch = chr::year{1900} / 1 / 1;
  // Starts at 1 because 0 gives the placeholder. The counter is wider than 16 bits on purpose: a
  // 16-bit one would wrap from 0xFFFF to 0 and the loop would not end.
  for (unsigned v = 1; v <= 0xFFFF; ++v) {
    const chr::year_month_day ymd{epoch + chr::days{v}};
    char want[16];
    snprintf(want, sizeof want, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()),
             unsigned(ymd.day()));
    // ASSERT rather than EXPECT, so a shifted calendar reports one date instead of thousands.
    ASSERT_STREQ(want, zeptool_GetDate16b(Word(v), 4)) << v;
  }
}

// The time_t whose local time, in a zone `east` seconds ahead of Greenwich,
// is the given moment.
time_t local_time(int y, unsigned mo, unsigned d, int h, int mi, int s, int east) {
  // Converting through sys_days counts whole days from 1970-01-01 without the process's time zone,
  // so the expected values do not depend on the library calls under test.
  const chr::sys_days day = chr::year{y} / chr::month{mo} / chr::day{d};
  return day.time_since_epoch().count() * 86400 + h * 3600 + mi * 60 + s - east;
}

// dstyle and tstyle are the second and third arguments of zeptool_GetuDateTime. Adding 0x10 to
// dstyle leaves out the separator between date and time.
struct DateTimeCase {
  Byte dstyle, tstyle;
  const char *text;
};

TEST(DateTimeText, StylesOfASetTime) {
  // POSIX zone strings count the offset westward, so -5:30 is five and a half hours ahead of
  // Greenwich. The 19800 seconds passed to local_time must match it.
  zep::test::ScopedTimeZone zone("<+0530>-5:30");
  const time_t t = local_time(2024, 1, 31, 23, 59, 59, 19800);
  // The separator is a dash when both styles are 4 and a space in the other pairs. A style of 0
  // drops its part together with the separator, so {0, 1} is just "23:59".
  const DateTimeCase cases[] = {
      {4, 4, "20240131-235959"},
      {4 + 0x10, 4, "20240131235959"},
      {1, 2, "1/31/2024 23:59:59"},
      {0, 1, "23:59"},
      {0, 0, ""},
      {0x10, 0, ""},
      {2, 1, "31/1/2024 23:59"},
      {3, 0, "2024/1/31"},
      {9, 2, "1/31/24 23:59:59"},
      {10, 4, "31/1/24 235959"},
      {11, 4, "24/1/31 235959"},
      {4, 2, "20240131 23:59:59"},
      {1 + 0x10, 2, "1/31/202423:59:59"},
      {5, 2, " 23:59:59"},   // a style without a date form
      {1, 3, "1/31/2024 "},  // nor a time form: the text ends after the separator
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.text, zeptool_GetuDateTime(&t, c.dstyle, c.tstyle))
        << int(c.dstyle) << " " << int(c.tstyle);

  // Hours below ten show whether they are padded: styles 1 and 2 write 7:08 here, unlike the 01:02
  // form of the packed time writers, while style 4 keeps six digits.
  const time_t morning = local_time(2024, 2, 5, 7, 8, 9, 19800);
  EXPECT_STREQ("2/5/2024 7:08", zeptool_GetuDateTime(&morning, 1, 1));
  EXPECT_STREQ("2/5/2024 7:08:09", zeptool_GetuDateTime(&morning, 1, 2));
  EXPECT_STREQ("2/5/2024 070809", zeptool_GetuDateTime(&morning, 1, 4));
  const time_t first = 1;  // the smallest set time, 1970-01-01 05:30:01 here
  EXPECT_STREQ("19700101-053001", zeptool_GetuDateTime(&first, 4, 4));
}

TEST(DateTimeText, PlaceholdersOfAnUnsetOrUnconvertibleTime) {
  // In {4, 4} the nine dashes are eight for the date and one for the separator, since time style 4
  // adds nothing for an unset time. With 0x10 the separator goes and eight remain.
  const DateTimeCase cases[] = {
      {3, 2, "----/--/-- --:--:--"},
      {1, 1, "--/--/---- --:--"},
      {2, 2, "--/--/---- --:--:--"},
      {4, 4, "---------"},
      {4 + 0x10, 4, "--------"},
      {9, 2, "--/--/-- --:--:--"},
      {5, 2, "--/--/-- --:--:--"},
      {0, 2, "--:--:--"},
      {0, 4, ""},
      {2, 0, "--/--/----"},
      {0, 0, ""},
  };
  // Zero, a negative time and one whose year does not fit struct tm must all look unset. The
  // braces also make the build fail if time_t is too narrow for LLONG_MAX.
  for (const time_t t : {time_t{0}, time_t{-5}, time_t{LLONG_MAX}})
    for (const auto &c : cases)
      EXPECT_STREQ(c.text, zeptool_GetuDateTime(&t, c.dstyle, c.tstyle))
          << t << ": " << int(c.dstyle) << " " << int(c.tstyle);
  // A null pointer gives an empty text, not the dashes of an unset time.
  EXPECT_STREQ("", zeptool_GetuDateTime(nullptr, 1, 2));
}

TEST(DateTimeText, LongYearsAreCutToTheBuffer) {
  // With local time equal to UTC, the moment timegm builds is written back with the same fields.
  zep::test::ScopedTimeZone zone("UTC0");
  struct tm start = {};
  start.tm_mday = 1;
  start.tm_year = 100000 - 1900;
  const time_t year_100000 = timegm(&start);
  // This text has 18 characters and still fits whole; the ten-digit year below is the one that
  // gets cut.
  EXPECT_STREQ("1/1/100000 0:00:00", zeptool_GetuDateTime(&year_100000, 1, 2));
  EXPECT_STREQ("1000000101 0:00", zeptool_GetuDateTime(&year_100000, 4, 1));
  // A ten-digit year: the 19 characters that fit, and nothing beyond.
  const time_t far = 67767976233316800;  // a year 2147485547 moment
  struct tm tm;
  ASSERT_NE(nullptr, gmtime_r(&far, &tm));
  char full[64];
  // tm_year is 2147483647 here, the largest int, so 1900 is added as long long to avoid an
  // overflow.
  snprintf(full, sizeof full, "%d/%d/%lld %d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
           tm.tm_year + 1900ll, tm.tm_hour, tm.tm_min, tm.tm_sec);
  EXPECT_EQ(std::string(full).substr(0, 19), zeptool_GetuDateTime(&far, 1, 2));
}

// kind selects the unit of the result: 2 gives two-second units as in packed16, 5 gives
// ten-thousandths as in packed32. Other kinds are refused.
struct TimeParseCase {
  const char *text;
  Byte kind;
  u32 value;
};

TEST(TimeParse, AcceptsAndRefuses) {
  // Two fields are minutes and seconds, so 12:30 in kind 2 is 12 * 30 + 15 = 375. The fraction is
  // a count of ten-thousandths, not a decimal: ",5" adds 5, not 5000, and ".123456" keeps its
  // first four digits. Second 60 is accepted, minute 60 is not. A result of 0 means refusal, but
  // is also midnight.
  const TimeParseCase cases[] = {
      {"12:30", 2, 375},  // minutes and seconds
      {"12:30", 5, packed32(0, 12, 30)},
      {"1:02:03", 5, packed32(1, 2, 3)},
      {"1:02:03,5", 5, packed32(1, 2, 3) + 5},
      {"1:02:03.5000", 5, packed32(1, 2, 3, 5000)},
      {"1:02:03.123456", 5, packed32(1, 2, 3, 1234)},
      {"1:02:03.9999", 2, packed16(1, 2, 3)},  // the fraction is dropped
      {"23:59:59.9999", 5, packed32(23, 59, 59, 9999)},
      {"23:59:60", 2, packed16(23, 59, 58) + 1u},
      {"59:60", 2, 59 * 30 + 30},
      {"12:30  ", 2, 375},
      {"12:30\t", 2, 375},
      {" 1: 2: 3", 5, packed32(1, 2, 3)},
      {"+1:02:03", 5, packed32(1, 2, 3)},
      {"1:02:03. ", 5, packed32(1, 2, 3)},
      {"24:00:00", 2, 0},
      {"1:60:00", 2, 0},
      {"12:30x", 2, 0},
      {"60:00", 2, 0},
      {"0:61", 2, 0},
      {"1:02:61", 5, 0},
      {"-1:00", 2, 0},
      {"1:-2", 2, 0},
      {"1:02:-3", 5, 0},
      {"1:02:03.-5", 5, 0},
      {"1 :02", 2, 0},
      {"1:02 .5", 5, 0},
      {"12", 2, 0},
      {"", 2, 0},
      {"99999999999:00", 2, 0},
      {"1:02:03.99999999999", 5, 0},  // a fraction too long to read
      {"12:30", 3, 0},
      {"12:30", 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.value, zeptool_GetTimeV(c.text, c.kind)) << '"' << c.text << "\" " << int(c.kind);
  EXPECT_EQ(0u, zeptool_GetTimeV(nullptr, 2));
}

TEST(TimeParse, ReadsBackEveryPackedTimeText) {
  // Value 0 belongs in the range although its text is "--:--:--": the parser refuses the dashes
  // and returns 0, which is the same value.
  for (unsigned v = 0; v <= packed16(23, 59, 58); ++v)
    ASSERT_EQ(v, zeptool_GetTimeV(zeptool_GetTime16b(Word(v), 2), 2)) << v;
  // The step is no multiple of 10000, so the fraction changes between samples and all four of its
  // digits are exercised. Starting at 1 skips the placeholder.
  for (u32 t = 1; t < packed32(24, 0, 0); t += 99991)
    ASSERT_EQ(t, zeptool_GetTimeV(zeptool_GetTime32b(t, 3), 5)) << t;
}

// order is 1 for month-day-year, 2 for day-month-year, 3 for year-month-day and 0 to work it out
// from the numbers. value is 64 bits wide because kind 2 gives a packed date and kind 5 a time_t.
struct DateParseCase {
  const char *text;
  Byte kind, order;
  int64_t value;
};

TEST(DateParse, AcceptsAndRefuses) {
  const int64_t eve = 36523;  // 1999-12-31
  const int64_t june5 = zeptool_ComposeDate(2, 5, 6, 2000),
                may6 = zeptool_ComposeDate(2, 6, 5, 2000);
  // Order 0 succeeds when one reading is possible: 31 cannot be a month, but 5/6/2000 could be
  // either and is refused. Both separators must be the same. 2000-2-29 lies 31 + 28 = 59 days
  // after 2000-01-01. In the wrap cases, 257 would become 1 in 8 bits and 67536 would become 2000
  // in 16 bits.
  const DateParseCase cases[] = {
      {"31.12.1999", 2, 0, eve},
      {"12/31/1999", 2, 0, eve},
      {"1999-12-31", 2, 0, eve},
      {"31 12 1999", 2, 0, eve},
      {"31.12.1999  ", 2, 0, eve},
      {"31/12/1999", 2, 2, eve},
      {"12/31/1999", 2, 1, eve},
      {"1999/12/31", 2, 3, eve},
      {"5/6/2000", 2, 0, 0},  // both readings possible
      {"5/6/2000", 2, 2, june5},
      {"5/6/2000", 2, 1, may6},
      {"31/12/99", 2, 0, 0},
      {"31/12/99", 2, 2, 0},
      {"31/12", 2, 0, 0},
      {"31/12/", 2, 0, 0},
      {"31/12/ ", 2, 0, 0},
      {"31/", 2, 0, 0},
      {"31", 2, 0, 0},
      {"", 2, 0, 0},
      {"31/12-1999", 2, 0, 0},
      {"31.12.1999x", 2, 0, 0},
      {"-5/6/2000", 2, 2, 0},
      {"5/-6/2000", 2, 2, 0},
      {"13/6/-2000", 2, 0, 0},  // a negative year counts as 0
      {"2000-2-30", 2, 0, 0},
      {"2000-2-29", 2, 0, eve + 1 + 59},
      {"13.1.99999999999", 2, 0, 0},
      {"1.1.2000", 2, 4, 0},
      {"1.1.2000", 3, 1, 0},
      {"1.1.2000", 0, 1, 0},
      // Numbers that would wrap into valid dates in the narrow types.
      {"257.1.2000", 2, 2, 0},
      {"1.257.2000", 2, 1, 0},
      {"1.257.2000", 2, 2, 0},
      {"67536/1/1", 2, 0, 0},
      // 1900-01-01 is packed date 0, which is also the refusal.
      {"1900-01-01", 2, 3, 0},
      {"1900-01-02", 2, 3, 1},
      {"13.1.67506", 5, 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.value, zeptool_GetDateV(c.text, c.kind, c.order))
        << '"' << c.text << "\" " << int(c.kind) << " " << int(c.order);
  EXPECT_EQ(0, zeptool_GetDateV(nullptr, 2, 0));
}

TEST(DateParse, KindFiveGivesLocalMidnight) {
  zep::test::ScopedTimeZone zone("<+0530>-5:30");
  // Local midnight comes before Greenwich midnight here: 12 * 86400 - 19800 = 1017000. The 2038
  // date lies above 2147483647, so it needs a result wider than 32 bits.
  EXPECT_EQ(local_time(1970, 1, 13, 0, 0, 0, 19800), zeptool_GetDateV("13.1.1970", 5, 0));
  EXPECT_EQ(local_time(2038, 2, 1, 0, 0, 0, 19800), zeptool_GetDateV("2038-02-01", 5, 0));
  EXPECT_EQ(0, zeptool_GetDateV("31.12.1969", 5, 0));
}

TEST(DateParse, ReadsBackEveryPackedDateText) {
  for (unsigned v = 1; v <= 0xFFFF; ++v) {
    // A leading four-digit year settles the order, so 0 is enough. The day-first text on the next
    // line needs order 2, because dates such as 5/6/2000 are ambiguous.
    ASSERT_EQ(int64_t(v), zeptool_GetDateV(zeptool_GetDate16b(Word(v), 3), 2, 0)) << v;
    ASSERT_EQ(int64_t(v), zeptool_GetDateV(zeptool_GetDate16b(Word(v), 2), 2, 2)) << v;
  }
}

// Texts whose terminator is the last byte before an inaccessible page, many
// of them ending right after a separator or inside a number.
TEST(Parsers, ShortTextsStopAtTheirEnd) {
  const zep::test::GuardedPages pages;
  auto at_guard = [&](const char *s) {
    // The length includes the terminator, so a parser that reads one byte past it faults at once.
    const size_t n = strlen(s) + 1;
    char *p = pages.ending_at_guard<char>(n);
    memcpy(p, s, n);
    return p;
  };
  const DateParseCase dates[] = {
      {"", 2, 0, 0},
      {"3", 2, 0, 0},
      {"31", 2, 0, 0},
      {"31.", 2, 0, 0},
      {"31.1", 2, 2, 0},
      {"31.12", 2, 0, 0},
      {"31.12.", 2, 0, 0},
      {"31.12.1", 2, 2, 0},
      {"31.12.1999", 2, 0, 36523},
      {"1999-12-3", 2, 0, 36495},
      {"-", 2, 0, 0},
      {"1-", 2, 0, 0},
  };
  for (const auto &c : dates)
    EXPECT_EQ(c.value, zeptool_GetDateV(at_guard(c.text), c.kind, c.order)) << c.text;
  // A missing last number counts as 0, but at least one colon is needed. The second colon turns
  // the first number from minutes into hours: "1:0" is one minute, "1:02:" is one hour and two
  // minutes.
  const TimeParseCase times[] = {
      {"", 5, 0},
      {"1", 5, 0},
      {"1:", 5, packed32(0, 1, 0)},
      {"1:0", 5, packed32(0, 1, 0)},
      {"1:02:", 5, packed32(1, 2, 0)},
      {"1:02:03.", 5, packed32(1, 2, 3)},
      {"1:02:03,9", 5, packed32(1, 2, 3, 9)},
  };
  for (const auto &c : times)
    EXPECT_EQ(c.value, zeptool_GetTimeV(at_guard(c.text), c.kind)) << c.text;
}

}  // namespace
