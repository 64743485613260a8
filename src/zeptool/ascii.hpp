// SPDX-License-Identifier: MIT
// ascii.hpp: ASCII classification and case for every name, letter and digit
// the toolkit reads or writes. Plain byte ranges, never the locale: under
// tr_TR the C library folds "I" to a dotless i, which would make "FRI" no
// week day. Bytes from 0x80 up are no letters or digits here.
#pragma once

#include <stddef.h>

namespace zep::detail::ascii {

// C is char or Byte; comparisons go through int, so a char above 0x7F
// (negative) is no member of any class either.
template <typename C>
constexpr bool is_digit(C c) {
  return c >= '0' && c <= '9';
}
template <typename C>
constexpr bool is_upper(C c) {
  return c >= 'A' && c <= 'Z';
}
template <typename C>
constexpr bool is_lower(C c) {
  return c >= 'a' && c <= 'z';
}
template <typename C>
constexpr bool is_letter(C c) {
  return is_upper(c) || is_lower(c);
}

template <typename C>
constexpr C to_lower(C c) {
  return is_upper(c) ? static_cast<C>(c - 'A' + 'a') : c;
}
template <typename C>
constexpr C to_upper(C c) {
  return is_lower(c) ? static_cast<C>(c - 'a' + 'A') : c;
}

// 0..15 for a hex digit of either case, -1 for any other character.
template <typename C>
constexpr int hex_value(C c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the n characters at a and b agree but for ASCII case; both must
// have n readable characters (a NUL is compared like any other).
constexpr bool equal_ignoring_case(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

}  // namespace zep::detail::ascii
