// SPDX-License-Identifier: MIT
// codepage.cpp: conversion between UTF-8 and the single-byte code pages
// ISO 8859-1 and Windows-1252, with CR LF line ends on the code-page side and
// LF on the UTF-8 side, all into the one shared conversion buffer.
//
// Each input unit's output (one character, or CR LF) goes in whole or not at
// all: when the buffer cannot grow the conversion stops there, so a refused
// growth cuts the text at a character boundary and never leaves a hole.
//
// Choice beyond the plain contract: the buffer's size, the output position
// and the count of units done are size_t, so results beyond 2 GiB come out
// whole, and the limit len is compared at that width.
#include <stdlib.h>
#include <string.h>

#include "utf8.hpp"
#include "zeptool.h"

namespace {

constexpr size_t k_dt_step = 1024;

char *dt_s;  // the conversion buffer: grows by k_dt_step, never shrinks
size_t dt_sSz;

constexpr Byte k_replacement = '_';

// Windows-1252 0x80..0x9F to Unicode; 0 for the five unused bytes.
constexpr Word k_cp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

int dt_sInit() {
  if (dt_s != nullptr) return 0;
  dt_s = static_cast<char *>(malloc(k_dt_step));
  if (dt_s == nullptr) return -32;
  dt_sSz = k_dt_step;
  return 0;
}

// Puts the n bytes of one unit (n <= 3) at pos, growing the buffer by one
// step when they and the closing NUL do not fit. False when the growth is
// refused: nothing is put, and buffer, size and pos stay.
bool dt_sPut(size_t &pos, const Byte *unit, size_t n) {
  if (pos + n >= dt_sSz) {
    char *grown = static_cast<char *>(realloc(dt_s, dt_sSz + k_dt_step));
    if (grown == nullptr) return false;
    dt_s = grown;
    dt_sSz += k_dt_step;
  }
  memcpy(dt_s + pos, unit, n);
  pos += n;
  return true;
}

// The target byte of a code point above 0x7F; the replacement when the code
// page lacks it.
using ToPage = Byte (*)(u32 code);
Byte to_latin1(u32 code) { return code <= 0xFF ? static_cast<Byte>(code) : k_replacement; }
Byte to_cp1252(u32 code) {
  if (code <= 0xFF) return static_cast<Byte>(code);
  for (int i = 0; i < 32; ++i)
    if (k_cp1252[i] == code) return static_cast<Byte>(0x80 + i);
  return k_replacement;
}

// The code point of a byte 0x80..0x9F; 0 when the code page has none.
using FromPage = Word (*)(Byte c);
Word latin1_control(Byte) { return 0; }
Word cp1252_control(Byte c) { return k_cp1252[c - 0x80]; }

bool within(size_t done, int len) { return len <= 0 || done < static_cast<size_t>(len); }

char *from_utf8(const char *s, int len, bool crlf, ToPage to_page) {
  if (dt_sInit() != 0) return nullptr;
  dt_s[0] = 0;
  if (s == nullptr) return dt_s;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  size_t pos = 0;
  Byte prev = 0;  // the last ASCII byte taken, for the CR before a LF
  for (size_t done = 0; *p != 0 && within(done, len); ++done) {
    Byte unit[2];
    size_t n = 0;
    const Byte *next = p + 1;
    if (*p < 0x80) {
      if (*p == '\n' && crlf && prev != '\r') unit[n++] = '\r';
      prev = *p;
      unit[n++] = *p;
    } else {
      const char *cursor = reinterpret_cast<const char *>(p);
      const u32 code = zeptool_UTF8toUC(&cursor);
      next = reinterpret_cast<const Byte *>(cursor);
      // Invalid, truncated or ill-formed UTF-8 ends the text.
      if (!zep::detail::is_well_formed_utf8(code, static_cast<size_t>(next - p))) break;
      unit[n++] = to_page(code);
    }
    if (!dt_sPut(pos, unit, n)) break;
    p = next;
  }
  dt_s[pos] = 0;
  return dt_s;
}

char *to_utf8(const char *s, int len, FromPage control) {
  if (dt_sInit() != 0) return nullptr;
  dt_s[0] = 0;
  if (s == nullptr) return dt_s;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  size_t pos = 0;
  for (size_t done = 0; *p != 0 && within(done, len); ++done, ++p) {
    const Byte c = *p;
    Byte unit[3];
    size_t n = 0;
    if (c < 0x80) {
      if (c != '\r' || p[1] != '\n') unit[n++] = c;  // the LF that follows is put alone
    } else if (c >= 0xA0) {
      n = static_cast<size_t>(zep::detail::encode_utf8_16(c, unit));
    } else if (const Word code = control(c)) {
      n = static_cast<size_t>(zep::detail::encode_utf8_16(code, unit));
    } else {
      unit[n++] = k_replacement;
    }
    if (n != 0 && !dt_sPut(pos, unit, n)) break;
  }
  dt_s[pos] = 0;
  return dt_s;
}

}  // namespace

extern "C" {

char *zeptool_UTF8toISO8859_1(const char *s, int len, Byte crlf) {
  return from_utf8(s, len, crlf != 0, to_latin1);
}
char *zeptool_ISO8859_1toUTF8(const char *s, int len) { return to_utf8(s, len, latin1_control); }
char *zeptool_UTF8toCP1252(const char *s, int len) { return from_utf8(s, len, true, to_cp1252); }
char *zeptool_CP1252toUTF8(const char *s, int len) { return to_utf8(s, len, cp1252_control); }

}  // extern "C"
