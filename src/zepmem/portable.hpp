// portable.hpp: the portable loops, one template per kind over the element
// type. Every _gen entry is an instantiation of one of these.
#pragma once

#include <stdint.h>

#include "zepbits.h"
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

// A field is valid when it has at least one bit and ends within the element;
// offset + width is an ordinary sum, so an offset of 200 is never valid.
template <typename T>
inline bool field_valid(Byte offset, Byte width) {
  return width != 0 && unsigned{offset} + unsigned{width} <= 8 * sizeof(T);
}

// The field's bits in place, kept at T's width (valid fields only).
template <typename T>
inline T field_mask(Byte offset, Byte width) {
  if constexpr (sizeof(T) == 8)
    return static_cast<T>(bitmsk64(width) << offset);
  else
    return static_cast<T>(bitmsk(width) << offset);
}

// v moved to the field's place and cut to it.
template <typename T>
inline T field_place(T v, Byte offset, T mask) {
  return static_cast<T>(static_cast<T>(v << offset) & mask);
}

// The common checks of every bit-field search, in their order.
template <typename T>
inline bool field_args_ok(const T *p, Byte offset, Byte width, u32 n) {
  return p != nullptr && n != 0 && field_valid<T>(offset, width);
}

// The first of n elements whose field equals the low width bits of v.
template <typename T>
T *field_search_gen(const T *p, T v, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T m = field_mask<T>(offset, width);
  const T t = field_place(v, offset, m);
  for (const T *const end = p + n; p != end; ++p)
    if (static_cast<T>(*p & m) == t) return const_cast<T *>(p);
  return nullptr;
}

// The first of n elements whose field lies in [lo, hi] (low width bits of
// each), unsigned.
template <typename T>
T *field_range_gen(const T *p, T lo, T hi, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T m = field_mask<T>(offset, width);
  const T l = field_place(lo, offset, m);
  const T h = field_place(hi, offset, m);
  for (const T *const end = p + n; p != end; ++p) {
    const T f = static_cast<T>(*p & m);
    if (l <= f && f <= h) return const_cast<T *>(p);
  }
  return nullptr;
}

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
