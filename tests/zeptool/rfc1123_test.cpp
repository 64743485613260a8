// SPDX-License-Identifier: MIT
// RFC 1123 dates: the writer against strftime and the C++20 calendar, the
// reader's statuses, its bounds on short texts and round trips in several zones.
#include <gtest/gtest.h>
#include <locale.h>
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

constexpr time_t k_1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
constexpr time_t k_first_1900 = -2208988800;
constexpr time_t k_last_2037 = 2145916799;
constexpr time_t k_first_10000 = 253402300800;

std::string strftime_text(time_t t) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[64];
  strftime_l(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm, c_locale);
  return buf;
}

// The same text built from the C++20 calendar, four year digits always.
std::string calendar_text(time_t t) {
  static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const chr::sys_seconds at{chr::seconds{t}};
  const auto day = chr::floor<chr::days>(at);
  const chr::year_month_day ymd{day};
  const chr::hh_mm_ss hms{at - day};
  char buf[64];
  snprintf(buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02d GMT",
           days[chr::weekday{day}.c_encoding()], unsigned(ymd.day()),
           months[unsigned(ymd.month()) - 1], int(ymd.year()), int(hms.hours().count()),
           int(hms.minutes().count()), int(hms.seconds().count()));
  return buf;
}

const char *write(time_t t) { return zeptool_GetRFC1123Date(&t); }

TEST(RFC1123Write, KnownDates) {
  EXPECT_STREQ("Sun, 06 Nov 1994 08:49:37 GMT", write(k_1994));
  EXPECT_STREQ("Thu, 01 Jan 1970 00:00:00 GMT", write(0));
  EXPECT_STREQ("Wed, 31 Dec 1969 23:59:59 GMT", write(-1));
  EXPECT_STREQ("Sun, 31 Dec 1899 23:59:59 GMT", write(k_first_1900 - 1));
  EXPECT_STREQ("Sat, 01 Jan 0000 00:00:00 GMT", write(-62167219200));
  EXPECT_STREQ("Fri, 31 Dec 9999 23:59:59 GMT", write(k_first_10000 - 1));
}

TEST(RFC1123Write, AgreesWithStrftimeFrom1000To9999) {
  const time_t first = -30610224000;  // 1000-01-01 00:00:00
  for (time_t t = first; t < k_first_10000; t += 7777777)
    ASSERT_EQ(strftime_text(t), write(t)) << t;
  for (time_t t = -100000; t <= 100000; t += 37) ASSERT_EQ(strftime_text(t), write(t)) << t;
}

TEST(RFC1123Write, EarlyYearsKeepTheirFourDigits) {
  for (time_t t = -62167219200; t < -30610224000; t += 3333331)
    ASSERT_EQ(calendar_text(t), write(t)) << t;
}

TEST(RFC1123Write, UnwritableTimesLeaveTheBufferAlone) {
  const char *kept = write(k_1994);
  ASSERT_NE(nullptr, kept);
  const time_t refused[] = {k_first_10000, -62167219201, LLONG_MAX, LLONG_MIN};
  for (const time_t t : refused) {
    EXPECT_EQ(nullptr, zeptool_GetRFC1123Date(&t)) << t;
    EXPECT_STREQ("Sun, 06 Nov 1994 08:49:37 GMT", kept) << t;
  }
  EXPECT_EQ(nullptr, zeptool_GetRFC1123Date(nullptr));
  EXPECT_STREQ("Sun, 06 Nov 1994 08:49:37 GMT", kept);
}

struct ReadCase {
  const char *text;
  int status;
  time_t t;
};

TEST(RFC1123Read, StatusesAndValues) {
  zep::test::ScopedTimeZone zone("UTC0");
  const ReadCase cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0, k_1994},
      {"sun, 06 nov 1994 08:49:37 gmt", 0, k_1994},
      {"SUN, 06 NOV 1994 08:49:37 GMT", 0, k_1994},
      {"Sun#!06/Nov-1994T08.49.37+0000", 0, k_1994},  // separators and zone not read
      {"Sun, 06 Nov 1994 08:49:37", 0, k_1994},
      {"Mon, 06 Nov 1994 08:49:37 GMT", 0, k_1994},  // week day not compared
      {"Sun, 06 Nov 1994 08:49:60 GMT", 0, k_1994 + 23},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0, 0},
      {"Wed, 31 Dec 1969 23:59:59 GMT", 0, -1},  // mktime's -1 that is no failure
      {"Mon, 01 Jan 1900 00:00:00 GMT", 0, k_first_1900},
      {"Thu, 31 Dec 2037 23:59:59 GMT", 0, k_last_2037},
      // Fields are range-checked, not the date: mktime's normalisation.
      {"Sun, 00 Nov 1994 08:49:37 GMT", 0, k_1994 - 6 * 86400},  // 31 October
      {"Mon, 00 Jan 1900 00:00:00 GMT", 0, k_first_1900 - 86400},
      {"Fri, 31 Feb 2023 00:00:00 GMT", 0, 1677801600},                // 3 March 2023
      {"Sat, 31 Feb 2024 00:00:00 GMT", 0, 1677801600 + 365 * 86400},  // 2 March 2024
      {"Thu, 31 Dec 2037 23:59:60 GMT", 0, k_last_2037 + 1},
      {"Xyz, 06 Nov 1994 08:49:37 GMT", 1, 0},
      {"Sun, 32 Nov 1994 08:49:37 GMT", 2, 0},
      {"Sun, 06 Foo 1994 08:49:37 GMT", 3, 0},
      {"Sun, 06 Nov 2038 08:49:37 GMT", 4, 0},
      {"Sun, 06 Nov 1899 08:49:37 GMT", 4, 0},
      {"Sun, 06 Nov 1994 24:49:37 GMT", 5, 0},
      {"Sun, 06 Nov 1994 08:60:37 GMT", 6, 0},
      {"Sun, 06 Nov 1994 08:49:61 GMT", 7, 0},
      // A number position without a digit is a bad field, not a garbled number.
      {"Sun, -1 Nov 1994 08:49:37 GMT", 2, 0},
      {"Sun,  6 Nov 1994 08:49:37 GMT", 2, 0},
      {"Sun, 06 Nov 19 4 08:49:37 GMT", 4, 0},
      {"Sun, 06 Nov 1994  8:49:37 GMT", 5, 0},
      {"Sun, 06 Nov 1994 08:-1:37 GMT", 6, 0},
      {"Sun, 06 Nov 1994 08:49:3x GMT", 7, 0},
      // The first bad field decides.
      {"Xyz, 32 Foo 2038 24:60:61 GMT", 1, 0},
      {"Sun, 06 Foo 2038 24:60:61 GMT", 3, 0},
  };
  for (const auto &c : cases) {
    time_t t = 12345;
    EXPECT_EQ(c.status, zeptool_GetFromRFC1123Date(c.text, &t)) << c.text;
    EXPECT_EQ(c.t, t) << c.text;
  }
}

TEST(RFC1123Read, NullArgumentsStoreNothing) {
  time_t t = 12345;
  EXPECT_EQ(-1, zeptool_GetFromRFC1123Date(nullptr, &t));
  EXPECT_EQ(12345, t);
  EXPECT_EQ(-1, zeptool_GetFromRFC1123Date("Sun, 06 Nov 1994 08:49:37 GMT", nullptr));
}

// Every cut of a valid text, its terminator the last byte before an
// inaccessible page: the status names the first field that is missing.
TEST(RFC1123Read, ShortTextsStopAtTheirEnd) {
  zep::test::ScopedTimeZone zone("UTC0");
  const std::string full = "Sun, 06 Nov 1994 08:49:37";
  const zep::test::GuardedPages pages;
  const size_t ends[] = {3, 7, 11, 16, 19, 22, 25};  // field n is complete from ends[n - 1]
  for (size_t len = 0; len <= full.size(); ++len) {
    char *text = pages.ending_at_guard<char>(len + 1);
    memcpy(text, full.data(), len);
    text[len] = '\0';
    int want = 0;
    for (int f = 0; f < 7 && want == 0; ++f)
      if (len < ends[f]) want = f + 1;
    time_t t = 12345;
    EXPECT_EQ(want, zeptool_GetFromRFC1123Date(text, &t)) << len;
    EXPECT_EQ(want == 0 ? k_1994 : 0, t) << len;
  }
  // A bad field before the cut is still reported as such.
  char *text = pages.ending_at_guard<char>(11);
  memcpy(text, "Sun, 32 No", 11);
  time_t t = 1;
  EXPECT_EQ(2, zeptool_GetFromRFC1123Date(text, &t));
}

// The reader counts the fields as Greenwich time whatever the local zone.
TEST(RFC1123Read, RoundTripsTheWriterInSeveralZones) {
  for (const char *tz : {"UTC0", "<+0530>-5:30", "<-0930>9:30", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    zep::test::ScopedTimeZone zone(tz);
    for (time_t t = k_first_1900; t <= k_last_2037; t += 1000003) {
      time_t back = 0;
      ASSERT_EQ(0, zeptool_GetFromRFC1123Date(write(t), &back)) << tz << " " << write(t);
      ASSERT_EQ(t, back) << tz << " " << write(t);
    }
    for (const time_t t : {k_first_1900, k_last_2037, time_t{0}, time_t{-1}, k_1994}) {
      time_t back = 0;
      EXPECT_EQ(0, zeptool_GetFromRFC1123Date(write(t), &back)) << tz << " " << t;
      EXPECT_EQ(t, back) << tz << " " << t;
    }
  }
}

// Real zones whose standard offset at the date differs from today's, or
// whose fields fall into a jump of local standard time: the text names one
// instant, whatever the process's zone.
TEST(RFC1123Read, GreenwichTimeInZonesWhoseOffsetsChanged) {
  const struct {
    const char *text;
    time_t t;
  } dates[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", k_1994},
      {"Fri, 30 Dec 2011 12:00:00 GMT", 1325246400},  // the day Apia skipped
      {"Sun, 01 Jul 2012 12:00:00 GMT", 1341144000},  // Moscow at +04 all year
      {"Sun, 13 Jun 2004 00:24:00 GMT", 1087086240},  // Tucuman's 00:24 local is skipped
      {"Mon, 01 Jan 1900 00:00:00 GMT", k_first_1900},
  };
  for (const char *tz : {"Pacific/Apia", "Africa/Casablanca", "Europe/Moscow",
                         "America/Argentina/Tucuman", "Pacific/Kiritimati", "UTC0"}) {
    zep::test::ScopedTimeZone zone(tz);
    for (const auto &d : dates) {
      time_t t = 12345;
      EXPECT_EQ(0, zeptool_GetFromRFC1123Date(d.text, &t)) << tz << " " << d.text;
      EXPECT_EQ(d.t, t) << tz << " " << d.text;
      EXPECT_STREQ(d.text, write(t)) << tz;
    }
  }
}

// Real zones, among them two whose flagged daylight-saving clock runs behind
// standard time (Dublin's winter, Casablanca's Ramadan).
TEST(RFC1123Read, RoundTripsInRealZones) {
  constexpr time_t k_first_2019 = 1546300800;
  for (const char *tz :
       {"Europe/Dublin", "Africa/Casablanca", "America/New_York", "America/Havana"}) {
    zep::test::ScopedTimeZone zone(tz);
    for (time_t t = k_first_2019; t <= k_last_2037; t += 86400 * 3 + 3607) {
      time_t back = 0;
      ASSERT_EQ(0, zeptool_GetFromRFC1123Date(write(t), &back)) << tz << " " << write(t);
      ASSERT_EQ(t, back) << tz << " " << write(t);
    }
  }
}

}  // namespace
