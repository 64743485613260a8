// portable.hpp: the portable loops, one template per kind over the element
// type. Every _gen entry is an instantiation of one of these.
#pragma once

#include <stdint.h>

#include "zeptypes.h"

namespace zep::detail {

// Arrays of wider elements must start at a multiple of their size.
template <typename T>
inline bool is_element_aligned(const void *p) {
  return (reinterpret_cast<uintptr_t>(p) & (sizeof(T) - 1)) == 0;
}

// ---- fill ------------------------------------------------------------------

template <typename T>
void fill_gen(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  for (T *const end = d + n; d != end; ++d) *d = v;
}

// ---- value search ----------------------------------------------------------

// The first of n elements equal to v, or null.
template <typename T>
T *search_gen(const T *p, T v, u32 n) {
  for (const T *const end = p + n; p != end; ++p)
    if (*p == v) return const_cast<T *>(p);
  return nullptr;
}

// Elements before the first 0, counted in 32 bits.
template <typename T>
u32 length_gen(const T *s) {
  u32 n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// ---- range search ----------------------------------------------------------

// The first of n elements with lo <= x <= hi; T's signedness decides the
// comparison.
template <typename T>
T *range_gen(const T *p, T lo, T hi, u32 n) {
  for (const T *const end = p + n; p != end; ++p)
    if (lo <= *p && *p <= hi) return const_cast<T *>(p);
  return nullptr;
}

// ---- bit-field search ------------------------------------------------------

// ---- checksum --------------------------------------------------------------

// Adds n 32-bit words from p to s, wrapping. Each word is copied out rather
// than dereferenced, so a data address that is not a multiple of 4 is read
// as well, and never beyond the n words.
inline u32 add_words(const void *p, u32 n, u32 s) {
  const Byte *b = static_cast<const Byte *>(p);
  for (const Byte *const end = b + u64{n} * 4; b != end; b += 4) {
    u32 w;
    __builtin_memcpy(&w, b, sizeof w);
    s += w;
  }
  return s;
}

inline u32 checksum_gen(const void *p, u32 n, u32 s) {
  if (n == 0 || p == nullptr) return 0;
  return add_words(p, n, s);
}

}  // namespace zep::detail
