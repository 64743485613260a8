// SPDX-License-Identifier: MIT
// scan.hpp: the SSE2 search shape shared by the value, range and bit-field
// searches, and the lane predicates they plug into it.
//
// A scan is: a scalar routine for short input; a scalar head up to the next
// 16-byte boundary; aligned 16-byte blocks tested by a lane predicate, one by
// one up to a step boundary and then several per step; the blocks left over;
// a scalar tail. Each part runs in ascending address order and stops at its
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
// A predicate gives each block a score; the scores of a step's blocks are
// folded with combine(), and hits() turns a score, or a folded one, into a
// vector whose matching lanes have their top bit set. Folding first lets a
// step of several blocks cost one test and one branch.

// Scores that are already lane masks (all bits set where a lane matches):
// they fold with OR.
struct mask_scores {
  static __m128i combine(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  static __m128i hits(__m128i s) { return s; }
};

// Lanes equal to v, at T's width (SSE2 compares 8-, 16- and 32-bit lanes).
template <typename T>
struct equal_lanes : mask_scores {
  static_assert(sizeof(T) <= 4);
  __m128i v;
  static equal_lanes of(T value) { return {{}, broadcast(value)}; }
  __m128i score(__m128i x) const {
    if constexpr (sizeof(T) == 1)
      return _mm_cmpeq_epi8(x, v);
    else if constexpr (sizeof(T) == 2)
      return _mm_cmpeq_epi16(x, v);
    else
      return _mm_cmpeq_epi32(x, v);
  }
};

// Bytes with lo <= x <= hi (lo <= hi), of either signedness: x - lo, taken
// modulo 256, is at most hi - lo exactly for the bytes in range, since
// flipping the top bit of x and lo to compare signed bytes leaves the
// difference as it is. Scores fold with an unsigned minimum, which is in
// range where any block's byte is.
struct byte_offset_range {
  __m128i lo, span;
  template <typename T>
  static byte_offset_range of(T lo, T hi) {
    static_assert(sizeof(T) == 1);
    return {broadcast(lo), broadcast(static_cast<T>(hi - lo))};
  }
  __m128i score(__m128i x) const { return _mm_sub_epi8(x, lo); }
  static __m128i combine(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
  __m128i hits(__m128i s) const { return _mm_cmpeq_epi8(_mm_min_epu8(s, span), s); }
};

// Another predicate applied to the block ANDed with a mask (bit fields).
template <typename Inner>
struct masked {
  __m128i mask;
  Inner inner;
  __m128i score(__m128i x) const { return inner.score(_mm_and_si128(x, mask)); }
  __m128i combine(__m128i a, __m128i b) const { return inner.combine(a, b); }
  __m128i hits(__m128i s) const { return inner.hits(s); }
};

// ---- the scan ----------------------------------------------------------------

// Blocks one full step of the scan tests at once; a half step takes half as
// many where a full one would not fit. Kernels of three operations a block
// run faster in steps of half the size (measured), so a search may choose.
inline constexpr u32 k_scan_step_blocks = 16;
inline constexpr u32 k_scan_half_step_blocks = k_scan_step_blocks / 2;
// Every step starts at a multiple of its own size, so it never straddles a
// page: what it reads after a match lies in the match's page and cannot
// fault, which lets a caller pass a count beyond the readable memory when a
// match is certain, as with memchr.

// Hit handler of a first-match search: the element of the lowest set bit of
// the byte mask (bit j stands for byte j from `block`).
template <typename T>
struct first_lane {
  const T *operator()(const T *block, u64 mask) const {
    return block + static_cast<u32>(__builtin_ctzll(mask)) / sizeof(T);
  }
};

// Byte mask of the block at v (bit j: byte j from v).
template <typename Lanes>
inline unsigned block_mask(const __m128i *v, const Lanes &lanes) {
  return static_cast<unsigned>(_mm_movemask_epi8(lanes.hits(lanes.score(_mm_load_si128(v)))));
}

// The scores of the N blocks from v, folded as a balanced tree: a step then
// waits on log2(N) folds instead of N - 1 (a minimum, unlike OR, is not
// reassociated by the compiler).
template <u32 N, typename Lanes>
inline __m128i fold_scores(const __m128i *v, const Lanes &lanes) {
  if constexpr (N == 1)
    return lanes.score(_mm_load_si128(v));
  else
    return lanes.combine(fold_scores<N / 2>(v, lanes), fold_scores<N - N / 2>(v + N / 2, lanes));
}

// Byte mask of the four blocks from v (bit j: byte j from v).
template <typename Lanes>
inline u64 mask_of_four(const __m128i *v, const Lanes &lanes) {
  u64 m = 0;
  for (u32 j = 0; j < 4; ++j) m |= u64{block_mask(v + j, lanes)} << (16 * j);
  return m;
}

// One step over the N blocks from p: their scores folded and tested once;
// only a step with a match looks at its blocks again, four at a time in
// address order. Returns hit()'s first non-null result, or null.
template <u32 N, typename T, typename Lanes, typename Hit>
inline const T *scan_step(const T *p, const Lanes &lanes, Hit &hit) {
  static_assert(N % 4 == 0);
  const __m128i *v = reinterpret_cast<const __m128i *>(p);
  if (_mm_movemask_epi8(lanes.hits(fold_scores<N>(v, lanes))) == 0) return nullptr;
  // The blocks are read again rather than kept: holding all their scores
  // through the step would cost a register copy each.
  asm("" : "+r"(v));
  for (u32 j = 0; j < N; j += 4) {
    if (const u64 m = mask_of_four(v + j, lanes); m != 0) {
      if (const T *r = hit(p + j * (16 / sizeof(T)), m)) return r;
    }
  }
  return nullptr;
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
// After the scalar head, single blocks lead up to a half-step boundary and a
// half step up to a full-step one; full steps follow, then a half step and
// single blocks for what is left, and the scalar tail.
template <typename T, u32 ShortBelow, u32 StepBlocks = k_scan_step_blocks, typename MakeLanes,
          typename Scalar, typename Hit = first_lane<T>>
inline const T *scan_sse(const T *data, u32 n, MakeLanes make_lanes, Scalar scalar, Hit hit = {}) {
  constexpr u32 per_block = 16 / sizeof(T);
  constexpr u32 full = StepBlocks, half = StepBlocks / 2;
  static_assert(StepBlocks <= k_scan_step_blocks && half % 4 == 0);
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
  u32 blocks = n / per_block;
  // Blocks from p to the next multiple of `step` blocks' bytes.
  auto blocks_to_boundary = [&p](u32 step) {
    return static_cast<u32>(-reinterpret_cast<uintptr_t>(p) & (16 * step - 1)) / 16;
  };
  auto single_blocks = [&](u32 count) -> const T * {
    for (; count != 0; --count, --blocks, p += per_block) {
      if (const unsigned m = block_mask(reinterpret_cast<const __m128i *>(p), lanes); m != 0) {
        if (const T *r = hit(p, m)) return r;
      }
    }
    return nullptr;
  };
  auto half_step = [&]() -> const T * {
    const T *r = scan_step<half>(p, lanes, hit);
    p += half * per_block;
    blocks -= half;
    return r;
  };

  const u32 lead = blocks_to_boundary(half);
  if (const T *r = single_blocks(lead < blocks ? lead : blocks)) return r;
  if (blocks >= half && blocks_to_boundary(full) != 0) {
    if (const T *r = half_step()) return r;
  }
  for (; blocks >= full; blocks -= full, p += full * per_block) {
    if (const T *r = scan_step<full>(p, lanes, hit)) return r;
  }
  if (blocks >= half) {
    if (const T *r = half_step()) return r;
  }
  if (const T *r = single_blocks(blocks)) return r;

  n %= per_block;
  return n == 0 ? nullptr : scalar(p, n);
}

}  // namespace zep::detail
