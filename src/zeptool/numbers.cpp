// numbers.cpp: small numbers in text: the cursor readers, hex digits and
// bytes, byte order, IPv4 addresses with ports, hex colours and tax
// identifiers. A cursor is a pointer to a text pointer that a reader moves
// past what it consumed, and only on success.
#include <stdio.h>
#include <string.h>

#include "zeptool.h"

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  const char *p = *cursor;
  zeptool_SkipSpc(&p, " \t");
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long v = 0;
  for (; is_digit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > 2147483647) return 0;  // overflow: the cursor stays unmoved
  }
  *cursor = p;
  return int(negative ? -v : v);
}

}  // extern "C"
