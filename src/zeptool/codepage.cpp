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

#include "text_scan.hpp"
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

// Grows the buffer by one step; false, with buffer and size as they were,
// when the heap refuses.
bool dt_sGrow() {
  char *grown = static_cast<char *>(realloc(dt_s, dt_sSz + k_dt_step));
  if (grown == nullptr) return false;
  dt_s = grown;
  dt_sSz += k_dt_step;
  return true;
}

// One conversion's writer into dt_s. A unit of output (one character, or CR
// LF; at most 3 bytes) goes in whole or not at all, and one byte always stays
// free for the closing NUL. The buffer's address and size live here, in
// locals the byte stores cannot alias, rather than being reloaded per byte.
class Output {
 public:
  Output() : buf_(dt_s), size_(dt_sSz) {}
  bool put(Byte c) {
    if (!room(1)) return false;
    buf_[pos_++] = static_cast<char>(c);
    return true;
  }
  bool put(const Byte *unit, size_t n) {
    if (!room(n)) return false;
    for (size_t i = 0; i < n; ++i) buf_[pos_ + i] = static_cast<char>(unit[i]);
    pos_ += n;
    return true;
  }
  // A place for n bytes, of which advance() then takes some, in the buffer
  // as it is (null when they do not fit): a block is stored whole, but the
  // buffer grows only for the bytes a conversion keeps.
  char *spare(size_t n) { return pos_ + n < size_ ? buf_ + pos_ : nullptr; }
  void advance(size_t n) { pos_ += n; }
  char *finish() {
    buf_[pos_] = 0;
    return buf_;
  }

 private:
  bool room(size_t n) {
    if (pos_ + n < size_) return true;
    if (!dt_sGrow()) return false;
    buf_ = dt_s;
    size_ = dt_sSz;
    return true;
  }
  char *buf_;
  size_t size_;
  size_t pos_ = 0;
};

// The target byte of a code point above 0x7F; the replacement when the code
// page lacks it.
using ToPage = Byte (*)(u32 code);
Byte to_latin1(u32 code) { return code <= 0xFF ? static_cast<Byte>(code) : k_replacement; }
// Where a code point of the Windows-1252 table sits in k_cp1252_slots: the
// 27 of them fall into distinct slots of 64.
constexpr u32 cp1252_slot(u32 code) { return ((code * 15) >> 3) & 63; }
// By slot, the table's byte 0x80..0x9F for a code point there; 0: none.
constexpr auto k_cp1252_slots = [] {
  struct {
    Byte byte[64];
  } t{};
  for (u32 i = 0; i < 32; ++i)
    if (k_cp1252[i] != 0) t.byte[cp1252_slot(k_cp1252[i])] = static_cast<Byte>(0x80 + i);
  return t;
}();
static_assert([] {
  int used = 0;
  for (const Byte b : k_cp1252_slots.byte) used += b != 0;
  return used == 27;
}());
Byte to_cp1252(u32 code) {
  if (code <= 0xFF) return static_cast<Byte>(code);
  const Byte b = k_cp1252_slots.byte[cp1252_slot(code)];
  return b != 0 && k_cp1252[b - 0x80] == code ? b : k_replacement;
}

// The code point of a byte 0x80..0x9F; 0 when the code page has none.
using FromPage = Word (*)(Byte c);
Word latin1_control(Byte) { return 0; }
Word cp1252_control(Byte c) { return k_cp1252[c - 0x80]; }

// The converters, a version per processor: runs of ASCII a vector at a
// time (text_shapes.hpp).
template <bool V3, Byte (*ToPage)(u32)>
char *from_utf8(const char *s, int len, bool crlf) {
  if (dt_sInit() != 0) return nullptr;
  dt_s[0] = 0;
  if (s == nullptr) return dt_s;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  if constexpr (V3)
    return zep::detail::x86_64_v3::from_utf8_units<32, Output, ToPage>(p, len, crlf);
  return zep::detail::baseline::from_utf8_units<16, Output, ToPage>(p, len, crlf);
}

template <bool V3, Word (*Control)(Byte)>
char *to_utf8(const char *s, int len) {
  if (dt_sInit() != 0) return nullptr;
  dt_s[0] = 0;
  if (s == nullptr) return dt_s;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  if constexpr (V3)
    return zep::detail::x86_64_v3::to_utf8_units<32, Output, Control, k_replacement>(p, len);
  return zep::detail::baseline::to_utf8_units<16, Output, Control, k_replacement>(p, len);
}

template <bool V3>
char *utf8_to_latin1_version(const char *s, int len, Byte crlf) {
  return from_utf8<V3, to_latin1>(s, len, crlf != 0);
}
template <bool V3>
char *utf8_to_cp1252_version(const char *s, int len) {
  return from_utf8<V3, to_cp1252>(s, len, true);
}
template <bool V3>
char *latin1_to_utf8_version(const char *s, int len) {
  return to_utf8<V3, latin1_control>(s, len);
}
template <bool V3>
char *cp1252_to_utf8_version(const char *s, int len) {
  return to_utf8<V3, cp1252_control>(s, len);
}
using t_from_latin1 = char *(const char *, int, Byte);
using t_convert = char *(const char *, int);
ZEP_PER_PROCESSOR(t_from_latin1, utf8_to_latin1, utf8_to_latin1_version<V3>);
ZEP_PER_PROCESSOR(t_convert, utf8_to_cp1252, utf8_to_cp1252_version<V3>);
ZEP_PER_PROCESSOR(t_convert, latin1_to_utf8, latin1_to_utf8_version<V3>);
ZEP_PER_PROCESSOR(t_convert, cp1252_to_utf8, cp1252_to_utf8_version<V3>);

}  // namespace

extern "C" {

char *zeptool_UTF8toISO8859_1(const char *s, int len, Byte crlf) {
  return utf8_to_latin1(s, len, crlf);
}
char *zeptool_ISO8859_1toUTF8(const char *s, int len) { return latin1_to_utf8(s, len); }
char *zeptool_UTF8toCP1252(const char *s, int len) { return utf8_to_cp1252(s, len); }
char *zeptool_CP1252toUTF8(const char *s, int len) { return cp1252_to_utf8(s, len); }

}  // extern "C"
