// SPDX-License-Identifier: MIT
// clock.cpp: the microsecond clock and the compact duration and size texts.
// Every text lives in a static buffer sized for the longest text its function
// can make; formatting is bounded all the same.
#include <stdio.h>
#include <sys/time.h>

#include "zeptool.h"

namespace {

char kt_s[16];  // shared by zeptool_GetTs and zeptool_GetuTs

template <size_t N, typename... A>
char *format(char (&buf)[N], const char *fmt, A... args) {
  if constexpr (sizeof...(A) == 0)
    snprintf(buf, N, "%s", fmt);  // a fixed text is never read as a format
  else
    snprintf(buf, N, fmt, static_cast<unsigned>(args)...);
  return buf;
}

// One row of the size table: below `limit`, print n / unit, and when the row
// has a fraction, (n & mask) / fraction after the point.
struct SizeRow {
  u64 limit;
  const char *fmt;
  u64 unit;
  u64 mask;
  u64 fraction;  // 0: no digits after the point
  u64 top;       // largest fraction its digits can show
};

constexpr u64 K = 1ull << 10, M = 1ull << 20, G = 1ull << 30, T = 1ull << 40, P = 1ull << 50;

// The third M row divides by 1073742 (2^30 / 1000 rounded up) and ends at
// 1000 x 1073742, so that the G rows start just above 2^30.
constexpr SizeRow k_size_rows[] = {
    {10000, "%u", 1, 0, 0, 0},
    {100 * K, "%u.%uK", K, K - 1, 103, 9},
    {1000 * K, " %uK", K, 0, 0, 0},
    {10 * M, "%u.%02uM", M, M - 1, 10486, 99},
    {100 * M, "%u.%uM", M, M - 1, 104858, 9},
    {1073742000ull, " %uM", 1073742, 0, 0, 0},
    {10 * G, "%u.%02uG", G, G - 1, 10737419, 99},
    {100 * G, "%u.%uG", G, G - 1, 107374182, 9},
    {1000 * G, " %uG", G, 0, 0, 0},
    {10 * T, "%u.%02uT", T, T - 1, 10995116278ull, 99},
    {100 * T, "%u.%uT", T, T - 1, 109951162778ull, 9},
    {1000 * T, " %uT", T, 0, 0, 0},
    {10 * P, "%u.%02uP", P, P - 1, 11258999068427ull, 99},
    {100 * P, "%u.%uP", P, P - 1, 112589990684263ull, 9},
    {1000 * P, " %uP", P, 0, 0, 0},
};

template <size_t N>
char *size_text(char (&buf)[N], u64 n) {
  for (const SizeRow &r : k_size_rows) {
    if (n >= r.limit) continue;
    if (r.fraction == 0) return format(buf, r.fmt, n / r.unit);
    // The one-decimal G divisor (2^30 / 10 rounded down) would give "10" for
    // the last four bytes below each GiB; the digit stops at 9 instead.
    const u64 frac = (n & r.mask) / r.fraction;
    return format(buf, r.fmt, n / r.unit, frac < r.top ? frac : r.top);
  }
  return format(buf, ">999P");
}

}  // namespace

extern "C" {

u64 zeptool_GetuT(void) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<u64>(tv.tv_sec) * 1000000u + static_cast<u64>(tv.tv_usec);
}

char *zeptool_GetTs(u32 secs) {
  const u32 s = secs % 60, m = (secs / 60) % 60;
  if (secs < 60) return format(kt_s, "%us", secs);
  if (secs < 3600)
    return s ? format(kt_s, "%um%02us", secs / 60, s) : format(kt_s, "%um", secs / 60);
  if (secs < 86400) {
    const u32 h = secs / 3600;
    if (s) return format(kt_s, "%uh%02um%02us", h, m, s);
    return m ? format(kt_s, "%uh%02um", h, m) : format(kt_s, "%uh", h);
  }
  const u32 h = (secs / 3600) % 24, d = secs / 86400;
  if (s) return format(kt_s, "%ud%uh%02um%02us", d, h, m, s);
  if (m) return format(kt_s, "%ud%uh%02um", d, h, m);
  return h ? format(kt_s, "%ud%uh", d, h) : format(kt_s, "%ud", d);
}

char *zeptool_GetuTs(u32 us) {
  if (us < 1000) return format(kt_s, "%uus", us);
  if (us < 100000) return format(kt_s, "%u.%02ums", us / 1000, (us % 1000) / 10);
  if (us < 10000000) return format(kt_s, "%u.%02us", us / 1000000, (us % 1000000) / 10000);
  return format(kt_s, "%us", us / 1000000);
}

// The digits after the point are raw millisecond or microsecond counts.
char *zeptool_GetTV(const struct timeval *tv) {
  static char buf[32];
  u32 S = static_cast<u32>(tv->tv_sec);
  u32 U = static_cast<u32>(tv->tv_usec);
  if (U > 1000000) {
    S += U / 1000000;
    U %= 1000000;
  }
  if (S > 3600) return format(buf, "%uh%um%u", S / 3600, (S / 60) % 60, S % 60);
  if (S > 60) return format(buf, "%um%u.%us", S / 60, S % 60, U / 1000);
  if (S > 0) return format(buf, "%u.%u", S, U);
  if (U > 1000) return format(buf, "%u.%ums", U / 1000, U % 1000);
  return format(buf, "%uus", U);
}

char *zeptool_GetSizeS64(u64 n) {
  static char buf[8];
  return size_text(buf, n);
}

char *zeptool_GetSizeS32(u32 n) {
  static char buf[6];
  return size_text(buf, n);
}

}  // extern "C"
