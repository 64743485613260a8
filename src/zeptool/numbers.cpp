// SPDX-License-Identifier: MIT
// numbers.cpp: small numbers in text: the cursor readers, hex digits and
// bytes, byte order, IPv4 addresses with ports, hex colours and tax
// identifiers. A cursor is a pointer to a text pointer that a reader moves
// past what it consumed, and only on success.
#include "numbers.hpp"

#include <stdio.h>
#include <string.h>

#include "ascii.hpp"
#include "zeptool.h"

namespace {
using zep::detail::ascii::is_digit;

// Every byte's hex digit value, k_not_hex for a byte that is none: a bit
// that no digit has, so that one test of the digits' OR finds any.
constexpr Byte k_not_hex = 0x10;
struct HexValues {
  Byte v[256];
  constexpr HexValues() : v() {
    for (int c = 0; c < 256; ++c) {
      const int h = zep::detail::ascii::hex_value(c);
      v[c] = h < 0 ? k_not_hex : static_cast<Byte>(h);
    }
  }
};
constexpr HexValues k_hex_values;
using zep::detail::ascii::is_letter;
using zep::detail::ascii::to_upper;

constexpr char k_hex_digits[] = "0123456789ABCDEF";
// Read as a u32, it is 1 exactly when the host stores the low byte first.
constexpr Byte k_byte_order_probe[4] = {1, 0, 0, 0};

constexpr const char *k_tax_separators = " \t-./";

// The address bytes from the lowest up, as the dotted text shows them.
constexpr unsigned ip_byte(u32 addr, int i) { return (addr >> (8 * i)) & 0xFF; }

}  // namespace

extern "C" {

int16_t zeptool_GetNum8(const char **cursor) {
  if (!cursor || !*cursor) return -1;
  const char *p = *cursor;
  while (*p && !is_digit(*p)) ++p;
  unsigned v = 0;
  for (; is_digit(*p); ++p) {
    v = v * 10 + unsigned(*p - '0');
    if (v > 255) return -2;  // the cursor stays where the caller had it
  }
  *cursor = p;
  return int16_t(v);
}

void zeptool_SkipSpc(const char **cursor, const char *set) {
  if (!cursor || !*cursor || !set) return;
  const char *p = *cursor;
  // strchr would also find the set's own terminator, so the NUL is tested first.
  while (*p && strchr(set, *p)) ++p;
  *cursor = p;
}

int zeptool_GetNum(const char **cursor) {
  if (!cursor || !*cursor) return 0;
  return zep::detail::read_num(*cursor);
}

char *zeptool_GetHex(Byte b) {
  static char buf[3] = {'0', '0', 0};
  buf[0] = k_hex_digits[b >> 4];
  buf[1] = k_hex_digits[b & 15];
  return buf;
}

int16_t zeptool_GetHexDigit(char c) { return int16_t(zep::detail::ascii::hex_value(c)); }

int zeptool_GetHexByte(const char *p) {
  if (!p) return -1;
  const int high = zeptool_GetHexDigit(p[0]);
  if (high < 0) return -1;  // also the empty text
  if (p[1] == 0) return high;
  const int low = zeptool_GetHexDigit(p[1]);
  return low < 0 ? -1 : high * 16 + low;
}

Byte zeptool_BigEndian(void) {
  u32 v;
  memcpy(&v, k_byte_order_probe, sizeof v);
  return v != 1;
}

Word zeptool_htons(Word n) { return zeptool_BigEndian() ? n : Word((n >> 8) | (n << 8)); }

u32 zeptool_ReadIP(const char *s) {
  if (!s) return 0;
  u32 addr = 0;
  for (int part = 0; part < 4; ++part) {
    unsigned v = 0;
    for (; is_digit(*s); ++s) {
      v = v * 10 + unsigned(*s - '0');
      if (v > 255) return 0;
    }
    if (part < 3 && *s++ != '.') return 0;
    addr |= v << (8 * part);
  }
  return addr;
}

int zeptool_inet_aton(const char *s, u32 *addr, Word *port) {
  if (!s || !addr) return -1;
  const char *p = s;
  u32 a = 0;
  for (int part = 0; part < 4; ++part) {
    const int v = zeptool_GetNum8(&p);
    if (v < 0) return -1;
    a |= u32(v) << (8 * part);
  }
  *addr = a;
  if (!port) return 0;
  *port = 0;
  if (*p == ':') {
    ++p;
    const int n = zeptool_GetNum(&p);
    if (n > 0) *port = zeptool_htons(Word(n));
  }
  return 0;
}

char *zeptool_GetIP(u32 addr) {
  static char buf[16];
  snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip_byte(addr, 0), ip_byte(addr, 1), ip_byte(addr, 2),
           ip_byte(addr, 3));
  return buf;
}

char *zeptool_GetIPp(u32 addr, Word port) {
  static char buf[24];
  snprintf(buf, sizeof buf, "%u.%u.%u.%u:%u", ip_byte(addr, 0), ip_byte(addr, 1), ip_byte(addr, 2),
           ip_byte(addr, 3), unsigned(Word((port >> 8) | (port << 8))));
  return buf;
}

int zeptool_GetHexRGB(const char *s) {
  if (!s) return -1;
  // The length as strnlen(s, 7) finds it, and the six digits' values on the
  // way; nothing past the terminator is read.
  const Byte *b = reinterpret_cast<const Byte *>(s);
  unsigned digit[6];
  for (int k = 0; k < 6; ++k) {
    if (b[k] == 0) return k == 3 ? 0 : -1;
    digit[k] = k_hex_values.v[b[k]];
  }
  if (b[6] != 0) return -1;
  if ((digit[0] | digit[1] | digit[2] | digit[3] | digit[4] | digit[5]) & k_not_hex) return -1;
  return static_cast<int>((digit[0] << 4 | digit[1]) | (digit[2] << 4 | digit[3]) << 8 |
                          (digit[4] << 4 | digit[5]) << 16);
}

int zeptool_GetTaxID(const char *s, u32 *num, char *letters) {
  if (!s || !num || !letters || !*s) return -1;
  char prefix = 0, suffix = 0;
  zeptool_SkipSpc(&s, k_tax_separators);
  if (is_letter(*s)) {
    prefix = to_upper(*s++);
    zeptool_SkipSpc(&s, k_tax_separators);
  }
  if (!is_digit(*s)) return -1;
  u32 v = 0;  // wraps modulo 2^32: identifiers are not range-checked
  for (; is_digit(*s) || *s == '.' || *s == ','; ++s)
    if (is_digit(*s)) v = v * 10 + u32(*s - '0');
  zeptool_SkipSpc(&s, k_tax_separators);
  if (is_letter(*s)) suffix = to_upper(*s);
  letters[0] = prefix;
  letters[1] = suffix;
  *num = v;
  return 0;
}

char *zeptool_GetTaxIDS(u32 num, const char *letters) {
  static char buf[13];
  memset(buf, 0, sizeof buf);
  if (!letters || (num == 0 && !letters[0] && !letters[1])) return buf;
  char *p = buf;
  if (letters[0]) *p++ = letters[0];
  // Keeps the last byte free for the suffix letter's terminator.
  const size_t room = size_t(buf + sizeof buf - 1 - p);
  const int n = snprintf(p, room, "%u", num);
  p += n < int(room) ? n : int(room) - 1;
  if (letters[1]) *p++ = letters[1];
  *p = 0;
  return buf;
}

}  // extern "C"
