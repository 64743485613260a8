// SPDX-License-Identifier: MIT
// numbers.hpp: the decimal reader behind zeptool_GetNum, inline for the
// toolkit's own parsers (a call through the exported function would cost
// more than the reading of a short number).
#pragma once

#include "ascii.hpp"
#include "zeptypes.h"

namespace zep::detail {

// zeptool_GetNum on a valid cursor: blanks and tabs, one sign, the digits;
// the cursor moves past them, except on overflow, which gives 0.
inline int read_num(const char *&cursor) {
  const char *p = cursor;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long v = 0;
  for (; ascii::is_digit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > 2147483647) return 0;  // overflow: the cursor stays unmoved
  }
  cursor = p;
  return int(negative ? -v : v);
}

// Steps over blanks and tabs: zeptool_SkipSpc with the set " \t".
inline void skip_blanks(const char *&p) {
  while (*p == ' ' || *p == '\t') ++p;
}

}  // namespace zep::detail
