// SPDX-License-Identifier: MIT
// datetext.cpp: packed dates and times and time_t values as short texts in a
// choice of styles, and the parsers of time and date texts. An unset value
// prints as dashes of its style's shape. Every text is formatted with a
// bound; a text too long for its buffer is cut. The dates and the local date
// and time are written digit by digit, as printf's %u and %0Nu would write
// them, at a fraction of a formatted call's cost.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ascii.hpp"
#include "numbers.hpp"
#include "zeptool.h"

namespace {

// A text being built in a fixed buffer: each piece is formatted with the
// buffer's bound, and once the buffer is full the rest is cut.
struct Out {
  char *buf;
  size_t size;
  size_t len = 0;

  template <size_t N>
  explicit Out(char (&b)[N]) : buf(b), size(N) {
    buf[0] = '\0';
  }
  __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...) {
    if (len + 1 >= size) return;
    va_list args;
    va_start(args, fmt);
    const int wrote = vsnprintf(buf + len, size - len, fmt, args);
    va_end(args);
    if (wrote <= 0) return;
    const size_t end = len + static_cast<size_t>(wrote);
    len = end < size - 1 ? end : size - 1;
  }
  // The n characters at s, cut where the buffer ends.
  void text(const char *s, size_t n) {
    if (len + n + 1 <= size) {
      memcpy(buf + len, s, n);
      len += n;
    } else {
      for (size_t i = 0; i < n && len + 1 < size; ++i) buf[len++] = s[i];
    }
    buf[len] = '\0';
  }
  void text(const char *s) { text(s, strlen(s)); }
  void chr(char c) { text(&c, 1); }
  // v in decimal with at least width digits, zeros in front: printf's %0*u.
  // Fields of one or two digits, the usual case, take one step.
  void num(unsigned v, unsigned width) {
    if (v < 100 && width <= 2) {
      const char pair[2] = {char('0' + v / 10), char('0' + v % 10)};
      const bool one = v < 10 && width < 2;
      text(pair + one, 2 - one);
      return;
    }
    char digits[10];
    unsigned n = 0;
    do {
      digits[sizeof digits - 1 - n++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (; n < width; ++n) digits[sizeof digits - 1 - n] = '0';
    text(digits + sizeof digits - n, n);
  }
};

struct TimeStyle {
  const char *fmt, *dashes;
};
// Styles 1 to 6; 5 and 6 take the value whole as a count of seconds.
constexpr TimeStyle k_time_styles[] = {
    {"%02u:%02u", "--:--"},
    {"%02u:%02u:%02u", "--:--:--"},
    {"%02u:%02u:%02u.%04u", "--:--:--.----"},
    {"%02u%02u%02u", "------"},
    {"%u:%02u:%02u", "-:--:--"},
    {"%u:%02u", "-:--"},
};

// The text of a packed time: h, m, s and f are its split fields, whole is
// the value itself.
char *time_text(Out out, Byte style, u32 whole, unsigned h, unsigned m, unsigned s, unsigned f) {
  if (style < 1 || style > 6) return out.buf;
  const TimeStyle &ts = k_time_styles[style - 1];
  if (whole == 0)
    out.add("%s", ts.dashes);
  else if (style == 5)
    out.add(ts.fmt, whole / 3600, whole / 60 % 60, whole % 60);
  else if (style == 6)
    out.add(ts.fmt, whole / 60, whole % 60);
  else
    out.add(ts.fmt, h, m, s, f);  // the formats without f leave it unread
  return out.buf;
}

// The fields a date style prints, in its order, each with at least its
// number of digits, and the character between them (none for 0).
enum DateField : Byte { D, M, Y, YY };  // YY: the year's last two digits
struct DateStyle {
  bool form;
  const char *dashes;
  DateField field[3];
  Byte width[3];
  char sep;
};
// Styles 1 to 11; 5 to 8 have no form.
constexpr DateStyle k_date_styles[] = {
    {true, "--/--/----", {M, D, Y}, {0, 0, 0}, '/'},  // %u/%u/%u
    {true, "--/--/----", {D, M, Y}, {0, 0, 0}, '/'},  // %u/%u/%u
    {true, "----/--/--", {Y, M, D}, {0, 0, 0}, '/'},  // %u/%u/%u
    {true, "--------", {Y, M, D}, {4, 2, 2}, 0},      // %04u%02u%02u
    {false, nullptr, {}, {}, 0},
    {false, nullptr, {}, {}, 0},
    {false, nullptr, {}, {}, 0},
    {false, nullptr, {}, {}, 0},
    {true, nullptr, {M, D, YY}, {0, 0, 2}, '/'},  // %u/%u/%02u
    {true, nullptr, {D, M, YY}, {0, 0, 2}, '/'},  // %u/%u/%02u
    {true, nullptr, {YY, M, D}, {2, 0, 0}, '/'},  // %02u/%u/%u
};
constexpr Byte k_date_style_count = sizeof k_date_styles / sizeof k_date_styles[0];

// Dashes in the shape of a date style; the styles without dashes of their own
// share the short form.
const char *date_placeholder(Byte style) {
  if (style >= 1 && style <= k_date_style_count && k_date_styles[style - 1].dashes)
    return k_date_styles[style - 1].dashes;
  return "--/--/--";
}

// Day d, month m and year y in a date style; styles without a form add nothing.
void date_text(Out &out, Byte style, unsigned d, unsigned m, unsigned y) {
  if (style < 1 || style > k_date_style_count || !k_date_styles[style - 1].form) return;
  const DateStyle &ds = k_date_styles[style - 1];
  const unsigned field[] = {d, m, y, y % 100};
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && ds.sep) out.chr(ds.sep);
    out.num(field[ds.field[k]], ds.width[k]);
  }
}

constexpr Byte k_no_separator = 0x10;

// localtime's answer without its cost: localtime looks at TZ and reloads the
// zone's rules on every call (with TZ unset, a stat of the zone file), while
// localtime_r only loads them once. TZ is looked up on every call here too
// and the rules reloaded when it differs from the last call's, so a program
// that changes TZ sees its new zone as it did with localtime; what is not
// seen is a zone file changed on disk while the process runs.
const struct tm *local_time(time_t t, struct tm &out) {
  static bool known = false;  // seen is what TZ held at the last call
  static bool seen_set = false;
  static char seen[256];
  const char *tz = getenv("TZ");
  const bool same = known && (tz != nullptr) == seen_set && (!tz || strcmp(tz, seen) == 0);
  if (!same) {
    tzset();
    const size_t n = tz ? strlen(tz) : 0;
    // A TZ too long to keep is looked at anew every time.
    known = n < sizeof seen;
    seen_set = tz != nullptr;
    if (known && tz) memcpy(seen, tz, n + 1);
  }
  return localtime_r(&t, &out);
}

}  // namespace

extern "C" {

char *zeptool_GetTime32b(u32 t, Byte style) {
  static char buf[14];
  return time_text(Out(buf), style, t, t / 36000000, t % 36000000 / 600000, t % 600000 / 10000,
                   t % 10000);
}

char *zeptool_GetTime16b(Word v, Byte style) {
  static char buf[14];
  return time_text(Out(buf), style, v, v / 1800u, v % 1800u / 30, v % 30u * 2, 0u);
}

char *zeptool_GetDate16b(Word v, Byte style) {
  static char buf[12];
  Out out(buf);
  if (style == 0) return buf;
  if (v == 0) {
    out.text(date_placeholder(style));
    return buf;
  }
  Word d, m, y;
  zeptool_GetDate16bComp(v, &d, &m, &y);
  date_text(out, style, d, m, y);
  return buf;
}

char *zeptool_GetuDateTime(const time_t *t, Byte dstyle, Byte tstyle) {
  static char buf[20];
  Out out(buf);
  const bool joined = dstyle & k_no_separator;
  dstyle = static_cast<Byte>(dstyle & ~k_no_separator);
  if (!t || (dstyle == 0 && tstyle == 0)) return buf;
  // An unset time and one that localtime cannot convert both print dashes.
  struct tm local;
  const struct tm *tm = *t > 0 ? local_time(*t, local) : nullptr;
  if (dstyle != 0) {
    if (tm)
      date_text(out, dstyle, static_cast<unsigned>(tm->tm_mday),
                static_cast<unsigned>(tm->tm_mon) + 1, static_cast<unsigned>(tm->tm_year) + 1900u);
    else
      out.text(date_placeholder(dstyle));
  }
  if (dstyle != 0 && tstyle != 0 && !joined) out.chr(dstyle == 4 && tstyle == 4 ? '-' : ' ');
  if (tm) {
    const unsigned h = static_cast<unsigned>(tm->tm_hour), m = static_cast<unsigned>(tm->tm_min),
                   s = static_cast<unsigned>(tm->tm_sec);
    if (tstyle == 1 || tstyle == 2) {  // %u:%02u, %u:%02u:%02u
      out.num(h, 0);
      out.chr(':');
      out.num(m, 2);
      if (tstyle == 2) {
        out.chr(':');
        out.num(s, 2);
      }
    }
    if (tstyle == 4) {  // %02u%02u%02u
      out.num(h, 2);
      out.num(m, 2);
      out.num(s, 2);
    }
  } else {
    if (tstyle == 1) out.text("--:--");
    if (tstyle == 2) out.text("--:--:--");
  }
  return buf;
}

u32 zeptool_GetTimeV(const char *text, Byte kind) {
  if (!text || (kind != 2 && kind != 5)) return 0;
  const char *p = text;
  const int a = zep::detail::read_num(p);
  if (a < 0 || a > 59 || *p != ':') return 0;
  ++p;
  const int b = zep::detail::read_num(p);
  if (b < 0 || b > 60) return 0;
  u32 h = 0, m = static_cast<u32>(a), s = static_cast<u32>(b);
  if (*p == ':') {
    if (a > 23 || b == 60) return 0;
    ++p;
    const int c = zep::detail::read_num(p);
    if (c < 0 || c > 60) return 0;
    h = static_cast<u32>(a);
    m = static_cast<u32>(b);
    s = static_cast<u32>(c);
  }
  int f = 0;
  if (*p == '.' || *p == ',') {
    ++p;
    f = zep::detail::read_num(p);
    if (f < 0) return 0;
    while (f > 9999) f /= 10;
  }
  zep::detail::skip_blanks(p);
  if (*p != '\0') return 0;
  if (kind == 2) return h * 1800 + m * 30 + s / 2;
  return h * 36000000 + m * 600000 + s * 10000 + static_cast<u32>(f);
}

int64_t zeptool_GetDateV(const char *text, Byte kind, Byte order) {
  if (!text || (kind != 2 && kind != 5)) return 0;
  const char *p = text;
  const int n1 = zeptool_GetNum(&p);
  // The separator is whatever follows the first number, but never the terminator.
  if (n1 < 0 || *p == '\0') return 0;
  const char sep = *p++;
  const int n2 = zeptool_GetNum(&p);
  if (n2 < 0 || *p != sep) return 0;  // the end of the text: no third number
  ++p;
  const char *before = p;
  int n3 = zeptool_GetNum(&p);
  const bool has_n3 = p > before && zep::detail::ascii::is_digit(p[-1]);
  if (!has_n3) return 0;
  if (n3 < 0) n3 = 0;
  zeptool_SkipSpc(&p, " \t");
  if (*p != '\0') return 0;

  int day, month, year;
  switch (order) {
    case 1:
      month = n1, day = n2, year = n3;
      break;
    case 2:
      day = n1, month = n2, year = n3;
      break;
    case 3:
      year = n1, month = n2, day = n3;
      break;
    case 0:
      if (n1 >= 100)
        year = n1, month = n2, day = n3;
      else if (n3 <= 99)
        return 0;  // NOLINT(bugprone-branch-clone): the year needs three digits
      else if (n1 > 12)
        day = n1, month = n2, year = n3;
      else if (n2 > 12)
        month = n1, day = n2, year = n3;
      else
        return 0;  // both readings possible
      break;
    default:
      return 0;
  }
  // Narrowed to Byte and Word, larger numbers would wrap into valid dates.
  if (day > 31 || month > 12 || year > 0xFFFF) return 0;
  return zeptool_ComposeDate(kind, static_cast<Byte>(day), static_cast<Byte>(month),
                             static_cast<Word>(year));
}

}  // extern "C"
