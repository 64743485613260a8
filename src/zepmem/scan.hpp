// scan.hpp: the SSE2 search shape shared by the value, range and bit-field
// searches, and the lane predicates they plug into it.
//
// A scan is: a scalar routine for short input; a scalar head up to the next
// 16-byte boundary; aligned 16-byte blocks tested by a lane predicate,
// several per step; a scalar tail. Each part runs in ascending address order and stops at its
// first match, so the lowest-addressed match wins, and no byte outside the
// named elements is read (the blocks lie wholly inside them).
#pragma once

#include <emmintrin.h>
#include <stdint.h>

#include "portable.hpp"

namespace zep::detail {

// ---- vectors -----------------------------------------------------------------

// v in every lane of T's width.
template <typename T>
inline __m128i broadcast(T v) {
  if constexpr (sizeof(T) == 1)
    return _mm_set1_epi8(static_cast<char>(v));
  else if constexpr (sizeof(T) == 2)
    return _mm_set1_epi16(static_cast<short>(v));
  else if constexpr (sizeof(T) == 4)
    return _mm_set1_epi32(static_cast<int>(v));
  else
    return _mm_set1_epi64x(static_cast<long long>(v));
}

// ---- lane predicates -----------------------------------------------------------
// Each maps a block to a vector whose matching lanes have all bits set and
// whose other lanes are 0, so that masks of several blocks can be ORed.

// Lanes equal to v, at T's width (SSE2 compares 8-, 16- and 32-bit lanes).
template <typename T>
struct equal_lanes {
  static_assert(sizeof(T) <= 4);
  __m128i v;
  __m128i operator()(__m128i x) const {
    if constexpr (sizeof(T) == 1)
      return _mm_cmpeq_epi8(x, v);
    else if constexpr (sizeof(T) == 2)
      return _mm_cmpeq_epi16(x, v);
    else
      return _mm_cmpeq_epi32(x, v);
  }
};

// Bytes with lo <= x <= hi, unsigned: min(x, lo) is lo and max(x, hi) is hi.
struct unsigned_byte_range {
  __m128i lo, hi;
  __m128i operator()(__m128i x) const {
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, lo), lo),
                         _mm_cmpeq_epi8(_mm_max_epu8(x, hi), hi));
  }
};

// Bytes with lo <= x <= hi, signed: neither lo > x nor x > hi.
struct signed_byte_range {
  __m128i lo, hi;
  __m128i operator()(__m128i x) const {
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(lo, x), _mm_cmpgt_epi8(x, hi));
    return _mm_xor_si128(outside, _mm_set1_epi32(-1));
  }
};

// Another predicate applied to the block ANDed with a mask (bit fields).
template <typename Inner>
struct masked {
  __m128i mask;
  Inner inner;
  __m128i operator()(__m128i x) const { return inner(_mm_and_si128(x, mask)); }
};

// ---- the scan ----------------------------------------------------------------

// Blocks one step of the scan tests: their lane vectors are ORed and one
// mask tested, so a step costs one branch however many blocks it covers.
inline constexpr u32 k_scan_group_blocks = 8;

// Hit handler of a first-match search: the element of the lowest set bit of
// the byte mask (bit j stands for byte j from `block`).
template <typename T>
struct first_lane {
  const T *operator()(const T *block, u64 mask) const {
    return block + static_cast<u32>(__builtin_ctzll(mask)) / sizeof(T);
  }
};

// Byte mask of the four blocks from v (bit j: byte j from v).
template <typename Lanes>
inline u64 mask_of_four(const __m128i *v, const Lanes &lanes) {
  u64 m = 0;
  for (u32 j = 0; j < 4; ++j)
    m |= u64(static_cast<u32>(_mm_movemask_epi8(lanes(_mm_load_si128(v + j))))) << (16 * j);
  return m;
}

// Scans data[0 .. n-1].
//   ShortBelow   counts below it go wholly to the scalar routine;
//   make_lanes() builds the predicate (its vectors) once, when the blocks
//                are reached;
//   scalar(q, k) searches the k elements from q, returns the match or null;
//   hit(b, mask) is called with a non-zero byte mask of up to 64 bytes from
//                the block b and returns the match, or null to go on (a
//                collecting search).
// Returns the first non-null result in address order, or null. A wide array
// that breaks the element alignment rule is left to the scalar routine, as
// its blocks could never be aligned.
//
// The body tests k_scan_group_blocks blocks per step; only a step whose
// combined mask is not 0 looks at its blocks again, four at a time in
// address order. The blocks left over, fewer than a group, go one by one.
template <typename T, u32 ShortBelow, typename MakeLanes, typename Scalar,
          typename Hit = first_lane<T>>
inline const T *scan_sse(const T *data, u32 n, MakeLanes make_lanes, Scalar scalar, Hit hit = {}) {
  constexpr u32 per_block = 16 / sizeof(T);
  constexpr u32 group = k_scan_group_blocks;
  static_assert(group % 4 == 0);
  if (n == 0) return nullptr;
  if (n < ShortBelow || !is_element_aligned<T>(data)) return scalar(data, n);

  const T *p = data;
  const u32 mis = static_cast<u32>(reinterpret_cast<uintptr_t>(p) & 15);
  if (mis != 0) {
    const u32 h = (16 - mis) / sizeof(T);
    if (const T *r = scalar(p, h)) return r;
    p += h;
    n -= h;
  }

  const auto lanes = make_lanes();
  const T *const groups_end = p + n / (group * per_block) * (group * per_block);
  for (; p != groups_end; p += group * per_block) {
    const __m128i *v = reinterpret_cast<const __m128i *>(p);
    __m128i any = lanes(_mm_load_si128(v));
    for (u32 j = 1; j < group; ++j) any = _mm_or_si128(any, lanes(_mm_load_si128(v + j)));
    if (_mm_movemask_epi8(any) != 0) {
      // The blocks are read again rather than kept: holding all their lane
      // vectors through the step would cost a register copy each.
      asm("" : "+r"(v));
      for (u32 j = 0; j < group; j += 4) {
        if (const u64 m = mask_of_four(v + j, lanes); m != 0) {
          if (const T *r = hit(p + j * per_block, m)) return r;
        }
      }
    }
  }
  for (u32 blocks = n / per_block % group; blocks != 0; --blocks, p += per_block) {
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(lanes(x)));
    if (mask != 0) {
      if (const T *r = hit(p, mask)) return r;
    }
  }

  n %= per_block;
  return n == 0 ? nullptr : scalar(p, n);
}

}  // namespace zep::detail
