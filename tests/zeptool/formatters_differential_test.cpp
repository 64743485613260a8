// SPDX-License-Identifier: MIT
// The date texts and the colour reader against versions written with the C
// library from their contracts: dates in every style through printf's
// formats, local dates and times through localtime and those formats (cut
// to the 20-byte buffer as a bounded printf cuts them), in several zones and
// after TZ changes made without tzset, and colours through strnlen and the
// hex byte reader on every short text of a telling alphabet, the text ending
// at an inaccessible page.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <random>
#include <string>

#include "support/guarded.h"
#include "time_zone.h"
#include "zeptool.h"

namespace {

// printf's form of each date style (1 to 11) and its fields: D, M, Y, YY.
struct DateForm {
  const char *fmt, *dashes;
  int field[3];
};
const DateForm k_forms[] = {
    {"%u/%u/%u", "--/--/----", {1, 0, 2}},
    {"%u/%u/%u", "--/--/----", {0, 1, 2}},
    {"%u/%u/%u", "----/--/--", {2, 1, 0}},
    {"%04u%02u%02u", "--------", {2, 1, 0}},
    {nullptr, nullptr, {}},
    {nullptr, nullptr, {}},
    {nullptr, nullptr, {}},
    {nullptr, nullptr, {}},
    {"%u/%u/%02u", nullptr, {1, 0, 3}},
    {"%u/%u/%02u", nullptr, {0, 1, 3}},
    {"%02u/%u/%u", nullptr, {3, 1, 0}},
};

// What a bounded printf into the rest of a buffer of `size` bytes leaves.
void append(std::string &out, size_t size, const std::string &piece) {
  if (out.size() + 1 >= size) return;
  out += piece.substr(0, size - 1 - out.size());
}
std::string format(const char *fmt, unsigned a, unsigned b, unsigned c) {
  char buf[64];
  snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}
void date_form(std::string &out, size_t size, int style, unsigned d, unsigned m, unsigned y) {
  if (style < 1 || style > 11 || !k_forms[style - 1].fmt) return;
  const DateForm &f = k_forms[style - 1];
  const unsigned v[] = {d, m, y, y % 100};
  append(out, size, format(f.fmt, v[f.field[0]], v[f.field[1]], v[f.field[2]]));
}
const char *date_dashes(int style) {
  return style >= 1 && style <= 11 && k_forms[style - 1].dashes ? k_forms[style - 1].dashes
                                                                : "--/--/--";
}

std::string reference_date16b(Word v, int style) {
  std::string out;
  if (style == 0) return out;
  if (v == 0) {
    append(out, 12, date_dashes(style));
    return out;
  }
  Word d, m, y;
  zeptool_GetDate16bComp(v, &d, &m, &y);
  date_form(out, 12, style, d, m, y);
  return out;
}

std::string reference_datetime(time_t t, int dstyle, int tstyle) {
  std::string out;
  const bool joined = dstyle & 0x10;
  dstyle &= ~0x10;
  if (dstyle == 0 && tstyle == 0) return out;
  const struct tm *tm = t > 0 ? localtime(&t) : nullptr;  // what the contract names
  if (dstyle != 0) {
    if (tm)
      date_form(out, 20, dstyle, unsigned(tm->tm_mday), unsigned(tm->tm_mon) + 1,
                unsigned(tm->tm_year) + 1900u);
    else
      append(out, 20, date_dashes(dstyle));
  }
  if (dstyle != 0 && tstyle != 0 && !joined)
    append(out, 20, dstyle == 4 && tstyle == 4 ? "-" : " ");
  if (tm) {
    const unsigned h = unsigned(tm->tm_hour), m = unsigned(tm->tm_min), s = unsigned(tm->tm_sec);
    if (tstyle == 1) append(out, 20, format("%u:%02u", h, m, 0));
    if (tstyle == 2) append(out, 20, format("%u:%02u:%02u", h, m, s));
    if (tstyle == 4) append(out, 20, format("%02u%02u%02u", h, m, s));
  } else {
    if (tstyle == 1) append(out, 20, "--:--");
    if (tstyle == 2) append(out, 20, "--:--:--");
  }
  return out;
}

TEST(FormattersDifferential, EveryPackedDateInEveryStyle) {
  for (u32 v = 0; v <= 0xFFFF; ++v)
    for (int style = 0; style <= 12; ++style)
      ASSERT_EQ(reference_date16b(Word(v), style), zeptool_GetDate16b(Word(v), Byte(style)))
          << v << " style " << style;
}

// Times from 1970 to far beyond 9999 (years of five and more digits are cut
// to the buffer), every style, in zones with daylight saving time of either
// sign and without.
TEST(FormattersDifferential, LocalDatesAndTimesInEveryStyle) {
  std::vector<time_t> times = {-1,           0,           1,
                               59,           86399,       951782400,
                               2147483647,   4102444800,  253402300799,
                               253402300800, 32503680000, 67767976233532799};
  std::mt19937_64 rng(1123);
  for (int i = 0; i < 400; ++i) times.push_back(time_t(rng() % 4102444800u));
  for (const char *zone :
       {"UTC", "Europe/Dublin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata"}) {
    zep::test::ScopedTimeZone tz(zone);
    for (const time_t t : times)
      for (int d : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 0x11, 0x13, 0x14, 0x19, 0x1B})
        for (int ts = 0; ts <= 5; ++ts)
          ASSERT_EQ(reference_datetime(t, d, ts), zeptool_GetuDateTime(&t, Byte(d), Byte(ts)))
              << zone << " " << t << " styles " << d << ", " << ts;
  }
}

// A program that changes TZ without calling tzset sees the new zone, as with
// localtime, and so does one that removes TZ or sets it to the empty text.
TEST(FormattersDifferential, FollowsTimeZoneChangesMadeWithoutTzset) {
  zep::test::ScopedTimeZone tz("UTC");
  const time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  const char *zones[] = {"Asia/Tokyo", "America/Los_Angeles", "", "Europe/Berlin", "Asia/Tokyo",
                         "UTC0",       "Pacific/Apia"};
  for (const char *zone : zones) {
    setenv("TZ", zone, 1);
    ASSERT_EQ(reference_datetime(t, 4, 4), zeptool_GetuDateTime(&t, 4, 4)) << zone;
  }
  unsetenv("TZ");
  ASSERT_EQ(reference_datetime(t, 3, 2), zeptool_GetuDateTime(&t, 3, 2)) << "TZ unset";
  // The same text of TZ in a new place, changed in place afterwards.
  static char entry[] = "TZ=Asia/Tokyo";
  putenv(entry);
  ASSERT_EQ(reference_datetime(t, 3, 2), zeptool_GetuDateTime(&t, 3, 2)) << entry;
  memcpy(entry + 3, "UTC0\0", 5);
  ASSERT_EQ(reference_datetime(t, 3, 2), zeptool_GetuDateTime(&t, 3, 2)) << entry;
  setenv("TZ", "UTC", 1);  // leaves the environment's own copy for the scope to restore
}

int reference_rgb(const char *s) {
  const size_t n = strnlen(s, 7);
  if (n == 3) return 0;
  if (n != 6) return -1;
  const int r = zeptool_GetHexByte(s), g = zeptool_GetHexByte(s + 2), b = zeptool_GetHexByte(s + 4);
  return r < 0 || g < 0 || b < 0 ? -1 : r + g * 256 + b * 65536;
}

// Every text of up to four characters of a telling alphabet, and many of
// five to eight, each ending at an inaccessible page.
TEST(FormattersDifferential, HexColoursOfEveryShortText) {
  const char alphabet[] = "09afAFgG# \x80\xff";
  const size_t k = sizeof alphabet - 1;
  zep::test::GuardedPages pages;
  auto check = [&](const std::string &text) {
    char *s = pages.ending_at_guard<char>(text.size() + 1);
    memcpy(s, text.c_str(), text.size() + 1);
    ASSERT_EQ(reference_rgb(s), zeptool_GetHexRGB(s)) << '"' << text << '"';
  };
  std::string text;
  for (size_t len = 0; len <= 4; ++len) {
    size_t count = 1;
    for (size_t i = 0; i < len; ++i) count *= k;
    for (size_t n = 0; n < count; ++n) {
      text.clear();
      for (size_t i = 0, m = n; i < len; ++i, m /= k) text += alphabet[m % k];
      check(text);
    }
  }
  std::mt19937 rng(6);
  const char hex[] = "0123456789abcdefABCDEF";
  for (int i = 0; i < 200000; ++i) {
    text.assign(5 + rng() % 4, ' ');
    for (char &c : text) c = rng() % 8 ? hex[rng() % 22] : alphabet[rng() % k];
    check(text);
  }
  EXPECT_EQ(-1, zeptool_GetHexRGB(nullptr));
}

}  // namespace
