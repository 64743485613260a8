// SPDX-License-Identifier: MIT
// Clock, duration and size texts.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/time.h>

#include <string>

#include "zeptool.h"

namespace {

// Compares the texts built for byte counts and durations with fixed tables, and brackets the
// microsecond clock with a gettimeofday reading. The 32-bit size formatter is also held to the
// 64-bit one, across row boundaries and a sweep of its range. The formatters return pointers
// rather than strings, and the two duration ones write to the same buffer, so a text has to be
// compared or copied before the next call.
TEST(Clock, IsWallClockMicroseconds) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const u64 before = u64(tv.tv_sec) * 1000000 + u64(tv.tv_usec);
  const u64 t = zeptool_GetuT();
  EXPECT_GE(t, before);
  // Unsigned, so a clock behind the first reading wraps to a huge difference and fails here too.
  EXPECT_LT(t - before, 5000000u);
}

struct SizeCase {
  u64 n;
  const char *text;
};

TEST(SizeText, Boundaries) {
  // Fractions are cut, not rounded. The upper M rows fit a unit of 1073742 bytes: 104857600 /
  // 1073742 gives 97, and 999 lasts until 1073742000, slightly past 1 GiB.
  const SizeCase cases[] = {
      {0, "0"},
      {9999, "9999"},
      {10000, "9.7K"},
      {10342, "10.0K"},  // 102 / 103: the K fraction's divisor shows
      {32768, "32.0K"},
      {102399, "99.9K"},
      {102400, " 100K"},
      {1023999, " 999K"},
      {1024000, "0.97M"},
      {1048576, "1.00M"},
      {104857599, "99.9M"},
      {104857600, " 97M"},
      {1073741999, " 999M"},
      {1073742000, "1.00G"},
      {10737418239ull, "9.99G"},
      {10737418240ull, "10.0G"},
      {17179869183ull, "15.9G"},  // the fraction digit stops at 9
      {1073741823999ull, " 999G"},
      {1073741824000ull, "0.97T"},
      {1099511627776ull, "1.00T"},
      {1099511627776000ull, "0.97P"},
      {1125899906842623999ull, " 999P"},
      {1125899906842624000ull, ">999P"},
      {~0ull, ">999P"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, zeptool_GetSizeS64(c.n)) << c.n;
}

TEST(SizeText, ThirtyTwoBitAgreesAndFits) {
  EXPECT_STREQ("3.99G", zeptool_GetSizeS32(0xFFFFFFFFu));
  // Five whole steps of 10737419 bytes, a hundredth of 1 GiB rounded up, give the .05.
  EXPECT_STREQ("1.05G", zeptool_GetSizeS32((1u << 30) + 5u * 10737419u));
  EXPECT_STREQ("1.00G", zeptool_GetSizeS32(1073742000u));
  // Every row boundary, one below it and one above it.
  const u64 bounds[] = {10000,      102400,     1024000,        10485760,       104857600,
                        1073742000, 1ull << 30, 10737418240ull, 107374182400ull};
  for (u64 b : bounds)
    for (u64 n : {b - 1, b, b + 1}) {
      // Larger values would be truncated by the u32 cast.
      if (n <= 0xFFFFFFFFu) {
        const std::string s64 = zeptool_GetSizeS64(n);
        EXPECT_EQ(s64, zeptool_GetSizeS32(u32(n))) << n;
      }
    }
  // Every text is at most five characters, over the whole 64-bit range.
  for (u64 n = 1; n < (~0ull) / 2; n = n / 2 * 3 + 7) {
    EXPECT_LE(strlen(zeptool_GetSizeS64(n)), 5u) << n;
    EXPECT_LE(strlen(zeptool_GetSizeS64(n - 1)), 5u) << n - 1;
  }
  for (int shift = 0; shift < 64; ++shift)
    for (u64 n : {(1ull << shift) - 1, 1ull << shift, 1000ull << (shift / 2)})
      EXPECT_LE(strlen(zeptool_GetSizeS64(n)), 5u) << n;
  // The 64-bit counter lets the loop end; a u32 would wrap before exceeding the bound.
  for (u64 n = 0; n <= 0xFFFFFFFFull; n += 9973) {
    const std::string s64 = zeptool_GetSizeS64(n);
    ASSERT_EQ(s64, zeptool_GetSizeS32(u32(n))) << n;
  }
}

// Trailing zero units are dropped, but zeros between units stay: 3660 ends at the minutes, while
// 3601 keeps 00m.
TEST(DurationText, Seconds) {
  const struct {
    u32 secs;
    const char *text;
  } cases[] = {
      {0, "0s"},
      {59, "59s"},
      {60, "1m"},
      {61, "1m01s"},
      {3599, "59m59s"},
      {3600, "1h"},
      {3660, "1h01m"},
      {3601, "1h00m01s"},
      {86399, "23h59m59s"},
      {86400, "1d"},
      {90000, "1d1h"},
      {86401, "1d0h00m01s"},
      {86700, "1d0h05m"},
      {4294967295u, "49710d6h28m15s"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, zeptool_GetTs(c.secs)) << c.secs;
}

// The unit changes at 1000, 100000 and 10000000; digits are cut, so 99999 stays 99.99ms.
TEST(DurationText, Microseconds) {
  const struct {
    u32 us;
    const char *text;
  } cases[] = {
      {0, "0us"},         {999, "999us"},    {1000, "1.00ms"},
      {99999, "99.99ms"}, {100000, "0.10s"}, {1500000, "1.50s"},
      {9999999, "9.99s"}, {10000000, "10s"}, {4294967295u, "4294s"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, zeptool_GetuTs(c.us)) << c.us;
}

// The second call overwrites the first text, so a now reads 5us.
TEST(DurationText, SecondsAndMicrosecondsShareOneBuffer) {
  char *a = zeptool_GetTs(60);
  char *b = zeptool_GetuTs(5);
  EXPECT_EQ(a, b);
  EXPECT_STREQ("5us", a);
}

// Digits after the point are an unpadded count: 2 s and 5 us give 2.5. Limits are exclusive, so
// 3600 s still shows as 60m.
TEST(DurationText, Timeval) {
  const struct {
    long s, us;
    const char *text;
  } cases[] = {
      {0, 999, "999us"},
      {0, 1000, "1000us"},
      {0, 1001, "1.1ms"},
      {0, 1000000, "1000.0ms"},
      {0, 2500000, "2.500000"},
      {2, 5, "2.5"},
      {60, 0, "60.0"},
      {61, 50000, "1m1.50s"},
      {3600, 0, "60m0.0s"},
      {3601, 0, "1h0m1"},
      {4294967295L, 999999, "1193046h28m15"},
  };
  for (const auto &c : cases) {
    struct timeval tv;
    tv.tv_sec = c.s;
    tv.tv_usec = c.us;
    EXPECT_STREQ(c.text, zeptool_GetTV(&tv)) << c.s << "," << c.us;
  }
}

}  // namespace
