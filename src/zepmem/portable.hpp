// SPDX-License-Identifier: MIT
// portable.hpp: the portable loops, one template per kind over the element
// type. Every _gen entry is an instantiation of one of these.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "zepbits.h"
#include "zeptypes.h"

namespace zep::detail {

// Arrays of wider elements must start at a multiple of their size.
template <typename T>
inline bool is_element_aligned(const void *p) {
  return (reinterpret_cast<uintptr_t>(p) & (sizeof(T) - 1)) == 0;
}

// An element copied out rather than dereferenced, so that an array breaking
// the alignment rule (left to the plain loops) is still read as defined
// behaviour.
template <typename T>
inline T load(const T *e) {
  T v;
  __builtin_memcpy(&v, e, sizeof v);
  return v;
}

// ---- fill ------------------------------------------------------------------

template <typename T>
void fill_gen(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  for (T *const end = d + n; d != end; ++d) *d = v;
}

// ---- element tests ----------------------------------------------------------
// A search is a loop over one test of an element; the plain loop and the
// block shape below take the same tests. Narrow elements are compared whole.
// 64-bit elements are compared on their 32-bit halves where the vectors have
// no 64-bit compares (SSE2), so that a block of them still goes into vector
// lanes, and whole where they have them (AVX2): Lanes64, a parameter of each
// test, since one source is compiled for both.

// How a test sees an element of T: T itself, or a 64-bit element's halves
// (unsigned: the tests that see halves compare unsigned).
template <typename T, bool Lanes64 = false>
struct lanes_view {
  using type = T;
  static type of(T v) { return v; }
  static type at(const T *e) { return load(e); }
};

struct halves {
  u32 lo, hi;
};

template <typename T, bool Lanes64>
requires(sizeof(T) == 8 && !Lanes64) struct lanes_view<T, Lanes64> {
  using type = halves;
  static type of(T v) {
    const u64 u = static_cast<u64>(v);
    return {static_cast<u32>(u), static_cast<u32>(u >> 32)};
  }
  // Read as two 32-bit words, so the loads are of the lanes' own width.
  static type at(const T *e) {
    const Byte *b = reinterpret_cast<const Byte *>(e);
    u32 lo, hi;
    __builtin_memcpy(&lo, b, 4);
    __builtin_memcpy(&hi, b + 4, 4);
    return {lo, hi};
  }
};

template <typename T, bool Lanes64 = false>
using view_t = typename lanes_view<T, Lanes64>::type;

// A test that reads 64-bit elements whole says so (lanes64 = true); the loops
// read elements as the test sees them.
template <typename Test>
inline constexpr bool lanes64_of = requires {
  requires Test::lanes64;
};
template <typename T, typename Test>
using view_for = lanes_view<T, lanes64_of<Test>>;

template <typename T>
inline bool same(T a, T b) {
  return a == b;
}
inline bool same(halves a, halves b) { return (a.lo == b.lo) & (a.hi == b.hi); }

template <typename T>
inline bool not_above(T a, T b) {
  return a <= b;
}
// The high halves decide unless they are equal.
inline bool not_above(halves a, halves b) {
  return (a.hi < b.hi) | ((a.hi == b.hi) & (a.lo <= b.lo));
}

template <typename T>
inline T and_mask(T a, T m) {
  return static_cast<T>(a & m);
}
inline halves and_mask(halves a, halves m) { return {a.lo & m.lo, a.hi & m.hi}; }

// a - b in unsigned lanes; between halves the low one borrows from the high.
template <typename T>
requires std::is_integral_v<T>
inline auto minus(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<U>(static_cast<U>(a) - static_cast<U>(b));
}
inline halves minus(halves a, halves b) { return {a.lo - b.lo, a.hi - b.hi - u32{a.lo < b.lo}}; }

// The tests, each given an element's view. x == v:
template <typename T, bool Lanes64 = false>
struct equal_to {
  static constexpr bool lanes64 = Lanes64;
  view_t<T, Lanes64> v;
  bool operator()(view_t<T, Lanes64> x) const { return same(x, v); }
};

// The same on a 64-bit element's halves, as the lane mask the compares
// give: both halves' masks ANDed, which a block ORs as it is (GCC makes that
// two shuffles, two compares, an AND and an OR per 32 bytes). clang
// vectorises the plain bool better.
template <typename T>
requires(sizeof(T) == 8) struct equal_to<T, false> {
  static constexpr bool lanes64 = false;
  halves v;
#if defined(__clang__)
  bool operator()(halves x) const { return same(x, v); }
#else
  u32 operator()(halves x) const { return (0u - u32{x.lo == v.lo}) & (0u - u32{x.hi == v.hi}); }
#endif
};

// lo <= x <= hi, compared with T's signedness (halves compare unsigned).
template <typename T>
struct within {
  static_assert(sizeof(T) < 8 || std::is_unsigned_v<T>);
  view_t<T> lo, hi;
  bool operator()(view_t<T> x) const { return not_above(lo, x) && not_above(x, hi); }
};

// A verdict given as the lanes that fail (all bits set), which is what a
// signed compare gives for "above" without a NOT; blocks AND them.
template <typename Lane>
struct failing {
  Lane mask;
  explicit operator bool() const { return mask == 0; }
};
template <typename R>
inline constexpr bool is_failing = false;
template <typename Lane>
inline constexpr bool is_failing<failing<Lane>> = true;

// lo <= x <= hi for lo <= hi, as one unsigned compare: x - lo <= hi - lo.
// It costs a lane operation less than two compares, but cannot say "none".
template <typename T, bool Lanes64 = false>
struct within_span;

// Elements of up to 32 bits, and 64-bit ones where the vectors compare whole
// 64-bit lanes: the vectors compare only signed lanes, so the unsigned
// compare is a signed one of both sides with the top bit flipped, folded into
// the constants: one subtraction and one compare a lane, whose "above" are
// the lanes that fail.
template <typename T, bool Lanes64>
requires(sizeof(T) <= 4 || Lanes64) struct within_span<T, Lanes64> {
  static constexpr bool lanes64 = Lanes64;
  using U = std::make_unsigned_t<T>;
  using S = std::make_signed_t<T>;
  static constexpr U flip = static_cast<U>(U{1} << (8 * sizeof(T) - 1));
  U lo_less;       // lo less the flip: x minus it is x - lo, flipped
  S span_flipped;  // hi - lo, flipped
  within_span(T l, T h)
      : lo_less(static_cast<U>(static_cast<U>(l) - flip)),
        span_flipped(static_cast<S>(static_cast<U>(minus(h, l) ^ flip))) {}
  failing<U> operator()(T x) const {
    const S y = static_cast<S>(static_cast<U>(static_cast<U>(x) - lo_less));
    return {static_cast<U>(0 - static_cast<U>(y > span_flipped))};
  }
};

// The same on a 64-bit element's halves. SSE2 compares only signed lanes, so
// an unsigned compare is a signed one of both sides with the sign bit
// flipped; the flip is folded into the constants, which leaves one
// subtraction and one compare per half, and one compare for the borrow.
template <typename T, bool Lanes64>
requires(sizeof(T) == 8 && !Lanes64) struct within_span<T, Lanes64> {
  static constexpr u32 flip = 0x80000000u;
  u32 lo_lo_flipped;         // lo's low half, flipped, for the borrow
  u32 lo_lo_less;            // lo's low half less the flip: x.lo minus it is flipped
  u32 lo_hi_less;            // the same for the high half
  int32_t span_lo, span_hi;  // hi - lo, each half flipped
  within_span(view_t<T> l, view_t<T> h) {
    const halves s = minus(h, l);
    lo_lo_flipped = l.lo ^ flip;
    lo_lo_less = l.lo - flip;
    lo_hi_less = l.hi - flip;
    span_lo = static_cast<int32_t>(s.lo ^ flip);
    span_hi = static_cast<int32_t>(s.hi ^ flip);
  }
  // The lanes that fail: "high half above, or equal and low half above".
  failing<u32> operator()(view_t<T> x) const {
    const u32 borrow = static_cast<int32_t>(x.lo ^ flip) < static_cast<int32_t>(lo_lo_flipped);
    const int32_t y_lo = static_cast<int32_t>(x.lo - lo_lo_less);
    const int32_t y_hi = static_cast<int32_t>(x.hi - lo_hi_less - borrow);
    const u32 above_hi = 0u - u32{y_hi > span_hi};
    const u32 equal = 0u - u32{y_hi == span_hi};
    const u32 above_lo = 0u - u32{y_lo > span_lo};
    return {above_hi | (equal & above_lo)};
  }
};

// Another test of the element ANDed with a mask (bit fields).
template <typename T, typename Inner>
struct masked_by {
  static constexpr bool lanes64 = lanes64_of<Inner>;
  view_t<T, lanes64> m;
  Inner inner;
  auto operator()(view_t<T, lanes64> x) const { return inner(and_mask(x, m)); }
};

// A field of at most 32 bits of a 64-bit element, moved down to bit 0 of one
// 32-bit lane by shifts of one count for every lane (which SSE2 has), then
// tested as a 32-bit value: far cheaper than a test on both halves. High: the
// field lies in the high half.
template <bool High>
struct narrow_field {
  u32 shift, bits;
  within_span<u32> inner;
  auto operator()(halves x) const {
    u32 v;
    if constexpr (High)
      v = x.hi >> shift;
    else  // the high half's part, if any, shifted in two steps: 32 - shift may be 32
      v = (x.lo >> shift) | ((x.hi << 1) << (31 - shift));
    return inner(v & bits);
  }
};

// ---- loops -----------------------------------------------------------------

// A test's result as a lane: all bits set for a pass. A test may give that
// mask itself (a lane of its width), or a bool.
template <typename Lane>
inline Lane lane_mask(bool pass) {
  return static_cast<Lane>(0 - static_cast<Lane>(pass));
}
template <typename Lane>
inline Lane lane_mask(Lane mask) {
  return mask;
}

// The plain loop: element 0, 1, 2, ... until the first that passes.
struct plain_loop {
  template <typename T, typename Test>
  [[gnu::always_inline]] const T *operator()(const T *p, u32 n, Test test) const {
    // Unrolled, so that a short array costs one test-and-branch an element
    // and one loop branch every four rather than two branches an element.
#pragma GCC unroll 4
    for (const T *const end = p + n; p != end; ++p)
      if (test(view_for<T, Test>::at(p))) return p;
    return nullptr;
  }
};

// The block shape, which GCC vectorises: the tests of a block of elements
// are ORed and tested once. Blocks of 256 bytes do the bulk; blocks of 16 and
// 64 bytes lead up to the first multiple of 256 and follow the last, so a
// short array costs a few block tests rather than a test an element. A block
// with a match is split in four, and the first quarter holding it split
// again, down to 16 bytes, which the plain loop finds the match in. Every
// block starts at a multiple of its size, and only the elements before the
// first multiple of 16 bytes and after the last go one by one, so what is
// read after a match lies in the match's own 16, 64 or 256 bytes and never
// in a page beyond it (a caller may pass a count larger than the readable
// memory when a match is certain). A wide array that breaks the element
// alignment rule is left to the plain loop, as its blocks could never be
// aligned.
inline constexpr u32 k_block_bytes = 256;
inline constexpr u32 k_small_block_bytes = 16;

// The ORed tests of the Bytes / sizeof(T) elements from p, in lanes of the
// width the compares produce: non-zero when one passes.
template <u32 Bytes, typename T, typename Test>
[[gnu::always_inline]] inline bool any_in_block(const T *p, const Test &test) {
  using Lane =
      std::conditional_t<sizeof(T) == 8 && !lanes64_of<Test>, u32, std::make_unsigned_t<T>>;
  constexpr u32 count = Bytes / sizeof(T);
  static_assert(Bytes <= k_block_bytes && Bytes % 16 == 0);
  // Blocks start at a multiple of their size: said so, the compiler may fold
  // each load into the first operation on it.
  p = static_cast<const T *>(__builtin_assume_aligned(p, Bytes));
  // The tests' lanes are ORed into one 16-byte row of lanes, a chunk of
  // elements at a time (lanes that fail: ANDed), so that GCC keeps the row in
  // a vector and folds it at the end as two 64-bit halves: a horizontal fold
  // down to one lane would cost a shift and an OR for every halving. clang
  // vectorises only the fold into one lane, so it gets a row of one.
#if defined(__clang__)
  constexpr u32 row = 1;
#else
  constexpr u32 row = 16 / sizeof(Lane);
#endif
  constexpr u32 chunk = row < count ? row : count;
  using Result = decltype(test(view_for<T, Test>::at(p)));
  constexpr bool fails = is_failing<Result>;  // the lanes that fail, ANDed
  constexpr Lane start = fails ? static_cast<Lane>(~Lane{0}) : Lane{0};
  Lane fold[row];
  for (u32 j = 0; j < row; ++j) fold[j] = start;
  for (u32 k = 0; k < count; k += chunk) {
    for (u32 j = 0; j < chunk; ++j) {
      if constexpr (fails)
        fold[j] &= test(view_for<T, Test>::at(p + k + j)).mask;
      else
        fold[j] |= lane_mask<Lane>(test(view_for<T, Test>::at(p + k + j)));
    }
  }
  if constexpr (row == 1) {
    return fold[0] != start;
  } else {
    u64 half[2];
    static_assert(sizeof fold == sizeof half);
    __builtin_memcpy(half, fold, sizeof half);
    return fails ? (half[0] & half[1]) != ~u64{0} : (half[0] | half[1]) != 0;
  }
}

// The first passing element of the Bytes from p, which hold one.
template <u32 Bytes, typename T, typename Test>
[[gnu::always_inline]] inline const T *first_in_block(const T *p, const Test &test) {
  if constexpr (Bytes == k_small_block_bytes) {
    return plain_loop{}(p, Bytes / sizeof(T), test);
  } else {
    constexpr u32 quarter = Bytes / 4 / sizeof(T);
    for (u32 k = 0; k < 3; ++k, p += quarter)
      if (any_in_block<Bytes / 4>(p, test)) break;
    return first_in_block<Bytes / 4>(p, test);
  }
}

// Up to `count` blocks of Bytes from p, moving p and n past those without a
// match; returns the first match, or null.
template <u32 Bytes, typename T, typename Test>
[[gnu::always_inline]] inline const T *search_blocks_of(const T *&p, u32 &n, u32 count,
                                                        const Test &test) {
  constexpr u32 per_block = Bytes / sizeof(T);
  for (; count != 0; --count, p += per_block, n -= per_block)
    if (any_in_block<Bytes>(p, test)) return first_in_block<Bytes>(p, test);
  return nullptr;
}

struct block_loop {
  template <typename T, typename Test>
  [[gnu::always_inline]] const T *operator()(const T *p, u32 n, Test test) const {
    constexpr u32 small = k_small_block_bytes / sizeof(T), mid = 4 * small;
    // Blocks of `bytes` from p up to the next multiple of `to` bytes, at most
    // as many as the n elements fill.
    auto up_to = [&p, &n](u32 bytes, u32 to) {
      const u32 k = static_cast<u32>(-reinterpret_cast<uintptr_t>(p) & (to - 1)) / bytes;
      const u32 fit = n / (bytes / static_cast<u32>(sizeof(T)));
      return k < fit ? k : fit;
    };
    const u32 head = static_cast<u32>(-reinterpret_cast<uintptr_t>(p) & 15) / sizeof(T);
    if (head >= n || !is_element_aligned<T>(p)) return plain_loop{}(p, n, test);
    if (const T *r = plain_loop{}(p, head, test)) return r;
    p += head;
    n -= head;
    if (const T *r = search_blocks_of<16>(p, n, up_to(16, 64), test)) return r;
    if (n >= mid) {
      // Fewer elements than a big block are 64-byte blocks whatever the
      // address.
      if (constexpr u32 big = k_block_bytes / sizeof(T); n >= big) {
        if (const T *r = search_blocks_of<64>(p, n, up_to(64, k_block_bytes), test)) return r;
        if (const T *r = search_blocks_of<k_block_bytes>(p, n, n / big, test)) return r;
      }
      if (const T *r = search_blocks_of<64>(p, n, n / mid, test)) return r;
    }
    if (const T *r = search_blocks_of<16>(p, n, n / small, test)) return r;
    return plain_loop{}(p, n, test);
  }
};

// ---- value search ----------------------------------------------------------

// The first of n elements equal to v, or null.
template <typename T>
T *search_gen(const T *p, T v, u32 n) {
  return const_cast<T *>(plain_loop{}(p, n, equal_to<T>{lanes_view<T>::of(v)}));
}

// The same through the block shape.
template <typename T, bool Lanes64 = false>
T *search_blocks(const T *p, T v, u32 n) {
  using V = lanes_view<T, Lanes64>;
  return const_cast<T *>(block_loop{}(p, n, equal_to<T, Lanes64>{V::of(v)}));
}

// Elements before the first 0, counted in 32 bits.
template <typename T>
u32 length_gen(const T *s) {
  u32 n = 0;
  while (load(s + n) != 0) ++n;
  return n;
}

// ---- range search ----------------------------------------------------------

// The first of n elements with lo <= x <= hi; T's signedness decides the
// comparison.
template <typename T>
T *range_gen(const T *p, T lo, T hi, u32 n) {
  using V = lanes_view<T>;
  return const_cast<T *>(plain_loop{}(p, n, within<T>{V::of(lo), V::of(hi)}));
}

// The same through the block shape. An empty range (lo > hi), which the
// blocks' single compare cannot express, matches nothing, whatever the array
// holds, so it is not read.
template <typename T, bool Lanes64 = false>
T *range_blocks(const T *p, T lo, T hi, u32 n) {
  if (hi < lo) return nullptr;
  using V = lanes_view<T, Lanes64>;
  return const_cast<T *>(block_loop{}(p, n, within_span<T, Lanes64>{V::of(lo), V::of(hi)}));
}

// ---- bit-field search ------------------------------------------------------

// A field is valid when it has at least one bit and ends within the element;
// offset + width is an ordinary sum, so an offset of 200 is never valid.
template <typename T>
inline bool field_valid(Byte offset, Byte width) {
  return width != 0 && unsigned{offset} + unsigned{width} <= 8 * sizeof(T);
}

// The field's bits in place, kept at T's width (valid fields only): the
// mask bitmsk or bitmsk64 gives for the width, shifted to the offset. For a
// valid width that mask is the low width bits, made here in place rather
// than by a call, so that a short search needs no frame of its own.
template <typename T>
inline T field_mask(Byte offset, Byte width) {
  using W = std::conditional_t<sizeof(T) == 8, u64, u32>;
  const W low = width >= 8 * sizeof(W) ? ~W{0} : (W{1} << width) - 1;
  return static_cast<T>(low << offset);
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

// The first of n elements whose field equals the low width bits of v, found
// by the plain loop or the block shape.
template <typename T, bool Blocks = false, bool Lanes64 = false>
T *field_search_gen(const T *p, T v, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  using V = lanes_view<T, Lanes64>;
  const T m = field_mask<T>(offset, width);
  const T t = field_place(v, offset, m);
  const masked_by<T, equal_to<T, Lanes64>> test{V::of(m), {V::of(t)}};
  if constexpr (Blocks) return const_cast<T *>(block_loop{}(p, n, test));
  return const_cast<T *>(plain_loop{}(p, n, test));
}

// The first of n elements whose field lies in [lo, hi] (low width bits of
// each), unsigned. The block shape, like range_blocks, does not read the
// array for an empty range.
template <typename T, bool Blocks = false, bool Lanes64 = false>
T *field_range_gen(const T *p, T lo, T hi, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T m = field_mask<T>(offset, width);
  const T l = field_place(lo, offset, m);
  const T h = field_place(hi, offset, m);
  if constexpr (Blocks) {
    if (h < l) return nullptr;
    // Whole 64-bit lanes take the field in place; halves move a narrow one down.
    if constexpr (sizeof(T) == 8 && !Lanes64) {
      if (width <= 32) {
        const within_span<u32> in{static_cast<u32>(l >> offset), static_cast<u32>(h >> offset)};
        const u32 bits = static_cast<u32>(bitmsk(width));
        if (offset >= 32)
          return const_cast<T *>(block_loop{}(p, n, narrow_field<true>{offset - 32u, bits, in}));
        return const_cast<T *>(block_loop{}(p, n, narrow_field<false>{offset, bits, in}));
      }
    }
    using V = lanes_view<T, Lanes64>;
    return const_cast<T *>(
        block_loop{}(p, n, masked_by<T, within_span<T, Lanes64>>{V::of(m), {V::of(l), V::of(h)}}));
  }
  using V = lanes_view<T>;
  return const_cast<T *>(
      plain_loop{}(p, n, masked_by<T, within<T>>{V::of(m), {V::of(l), V::of(h)}}));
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
