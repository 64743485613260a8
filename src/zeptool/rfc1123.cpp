// SPDX-License-Identifier: MIT
// rfc1123.cpp: RFC 1123 dates in their fixed-width form,
// "Sun, 06 Nov 1994 08:49:37 GMT": the writer fills a template in place, the
// reader takes every field from its fixed character position.
#include <string.h>
#include <time.h>

#include "ascii.hpp"
#include "calendar.hpp"
#include "zeptool.h"

namespace {
namespace ascii = zep::detail::ascii;

// The separators and " GMT" belong to the template and are never written.
char s[30] = "WWW, DD MMM YYYY hh:mm:ss GMT";

// Three letters per name, from Sunday and from January; only the letters are
// used, the terminators of the literals never.
constexpr char wkday[] = "SunMonTueWedThuFriSat";
constexpr char month[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

void put2(char *at, unsigned v) {
  at[0] = static_cast<char>('0' + v / 10 % 10);
  at[1] = static_cast<char>('0' + v % 10);
}

// One field of the text: its position and width, and either a list of
// three-letter names (the value is the name's index) or a range of numbers.
struct Field {
  Byte pos, width;
  const char *names;
  Byte name_count;
  int lo, hi;
};

constexpr Field k_fields[] = {
    {0, 3, wkday, 7, 0, 0},           // status 1
    {5, 2, nullptr, 0, 0, 31},        // 2
    {8, 3, month, 12, 0, 0},          // 3
    {12, 4, nullptr, 0, 1900, 2037},  // 4
    {17, 2, nullptr, 0, 0, 23},       // 5
    {20, 2, nullptr, 0, 0, 59},       // 6
    {23, 2, nullptr, 0, 0, 60},       // 7
};
constexpr size_t k_text_len = 25;  // up to the last digit of the seconds

// The field's value, or -1 when it is not a known name or not digits in range.
int read_field(const Field &f, const char *p) {
  if (f.names) {
    for (int i = 0; i < f.name_count; ++i)
      if (ascii::equal_ignoring_case(p, f.names + 3 * static_cast<size_t>(i), 3)) return i;
    return -1;
  }
  int v = 0;
  for (int i = 0; i < f.width; ++i) {
    // A non-digit would make a negative or garbled number that passes the
    // upper bound and moves the date somewhere else.
    if (!ascii::is_digit(p[i])) return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v >= f.lo && v <= f.hi ? v : -1;
}

}  // namespace

extern "C" {

char *zeptool_GetRFC1123Date(const time_t *t) {
  struct tm tm;
  if (!t || !gmtime_r(t, &tm)) return nullptr;
  const long long year = tm.tm_year + 1900ll;
  if (year < 0 || year > 9999) return nullptr;  // four digits cannot hold it
  memcpy(s, wkday + 3 * static_cast<size_t>(tm.tm_wday), 3);
  put2(s + 5, static_cast<unsigned>(tm.tm_mday));
  memcpy(s + 8, month + 3 * static_cast<size_t>(tm.tm_mon), 3);
  put2(s + 12, static_cast<unsigned>(year / 100));
  put2(s + 14, static_cast<unsigned>(year % 100));
  put2(s + 17, static_cast<unsigned>(tm.tm_hour));
  put2(s + 20, static_cast<unsigned>(tm.tm_min));
  put2(s + 23, static_cast<unsigned>(tm.tm_sec));
  return s;
}

int zeptool_GetFromRFC1123Date(const char *text, time_t *t) {
  if (!text || !t) return -1;
  *t = 0;
  // Never look past the terminator: a field cut by it counts as bad.
  const size_t len = strnlen(text, k_text_len);
  int v[7];
  for (int i = 0; i < 7; ++i) {
    const Field &f = k_fields[i];
    if (len < size_t{f.pos} + f.width) return i + 1;
    v[i] = read_field(f, text + f.pos);
    if (v[i] < 0) return i + 1;
  }
  // The fields are Greenwich time: counted straight from the calendar, they
  // name the same instant whatever the process's zone and whatever offsets
  // that zone has had. The week day (v[0]) is not compared with the date;
  // day 0 is the last day of the month before and days past the month's end
  // run into the next month, as mktime takes them.
  const auto u = [&v](int i) { return static_cast<unsigned>(v[i]); };
  *t = static_cast<time_t>(zep::detail::greenwich_seconds(u(1), u(2) + 1, u(3), u(4), u(5), u(6)));
  return 0;
}

}  // extern "C"
