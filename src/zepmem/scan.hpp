// SPDX-License-Identifier: MIT
// scan.hpp: the SSE2 search shape shared by the value, range and bit-field
// searches, and the lane predicates they plug into it.
//
// A scan is: a scalar routine for short input; a scalar head up to the next
// 16-byte boundary; aligned 16-byte blocks tested by a lane predicate, one by
// one up to a 64-byte boundary, four at a time up to a step boundary and then
// a step at a time; the blocks left over; a scalar tail. Each part runs in ascending address order
// and stops at its first match, so the lowest-addressed match wins, and no byte outside the named
// elements is read (the blocks lie wholly inside them).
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

// Blocks one full step of the scan tests at once. Kernels of three
// operations a block run faster in steps of half the size (measured), so a
// search may choose. Short arrays go in groups of four blocks, so that 64 or
// 256 bytes cost one test or four rather than a test a block.
inline constexpr u32 k_scan_step_blocks = 16;
inline constexpr u32 k_scan_half_step_blocks = k_scan_step_blocks / 2;
// Every group and step starts at a multiple of its own size, so it never straddles a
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

// A group of four blocks at v, found to hold a match: its byte mask goes to
// hit(). The blocks are read again rather than their scores kept: holding
// every score through a step would cost a register copy each.
template <typename T, typename Lanes, typename Hit>
inline const T *hit_in_four(const T *p, const Lanes &lanes, Hit &hit) {
  const __m128i *v = reinterpret_cast<const __m128i *>(p);
  asm("" : "+r"(v));
  return hit(p, mask_of_four(v, lanes));
}

// One step over the N blocks from p (N = 4, 8 or 16): the scores of each
// group of four blocks folded, the groups' folds folded again and tested
// once. Only a step with a match looks further: the first group whose fold
// holds one, in address order, is read again for its byte mask, so a match
// costs one group's second reading, not the step's. Returns hit()'s first
// non-null result, or null.
template <u32 N, typename T, typename Lanes, typename Hit>
inline const T *scan_step(const T *p, const Lanes &lanes, Hit &hit) {
  static_assert(N == 4 || N == 8 || N == 16);
  constexpr u32 groups = N / 4, per_group = 64 / sizeof(T);
  const __m128i *v = reinterpret_cast<const __m128i *>(p);
  __m128i fold[groups];
  for (u32 g = 0; g < groups; ++g) fold[g] = fold_scores<4>(v + size_t{4} * g, lanes);
  __m128i all = fold[0];
  if constexpr (groups == 2) all = lanes.combine(fold[0], fold[1]);
  if constexpr (groups == 4)
    all = lanes.combine(lanes.combine(fold[0], fold[1]), lanes.combine(fold[2], fold[3]));
  if (__builtin_expect(_mm_movemask_epi8(lanes.hits(all)) == 0, 1)) return nullptr;
  if constexpr (groups == 1) return hit_in_four(p, lanes, hit);
  for (u32 g = 0; g < groups; ++g) {
    if (_mm_movemask_epi8(lanes.hits(fold[g])) == 0) continue;
    if (const T *r = hit_in_four(p + g * per_group, lanes, hit)) return r;
  }
  return nullptr;
}

// The aligned part of a scan: data is a multiple of 16 and holds n >= 1
// elements. Single blocks lead up to a multiple of 64 bytes and groups of
// four up to a multiple of a step; full steps follow, then groups of four
// and single blocks for what is left, and the scalar tail. Every group and
// step starts at a multiple of its own size.
template <typename T, u32 StepBlocks, typename Lanes, typename Scalar, typename Hit>
[[gnu::always_inline]] inline const T *scan_aligned(const T *p, u32 n, const Lanes &lanes,
                                                    Scalar &scalar, Hit &hit) {
  constexpr u32 per_block = 16 / sizeof(T);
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
  auto groups_of_four = [&](u32 count) -> const T * {
    for (; count != 0; --count, blocks -= 4, p += 4 * per_block) {
      if (const T *r = scan_step<4>(p, lanes, hit)) return r;
    }
    return nullptr;
  };

  u32 lead = blocks_to_boundary(4);
  if (lead != 0) {
    if (const T *r = single_blocks(lead < blocks ? lead : blocks)) return r;
  }
  if (blocks >= 4) {
    // Fewer blocks than a step are groups of four whatever the address.
    if (blocks >= StepBlocks) {
      lead = blocks_to_boundary(StepBlocks) / 4;
      if (const T *r = groups_of_four(lead)) return r;
      for (; blocks >= StepBlocks; blocks -= StepBlocks, p += StepBlocks * per_block) {
        if (const T *r = scan_step<StepBlocks>(p, lanes, hit)) return r;
      }
    }
    if (const T *r = groups_of_four(blocks / 4)) return r;
  }
  if (const T *r = single_blocks(blocks)) return r;

  n %= per_block;
  return n == 0 ? nullptr : scalar(p, n);
}

// The scan from an address that is not a multiple of 16: the scalar head,
// then the aligned part. Kept out of line, so that the registers held across
// the head's call are saved only on this path.
template <typename T, u32 StepBlocks, typename MakeLanes, typename Scalar, typename Hit>
[[gnu::noinline]] const T *scan_with_head(const T *p, u32 n, MakeLanes make_lanes, Scalar scalar,
                                          Hit hit) {
  const u32 h = (16 - static_cast<u32>(reinterpret_cast<uintptr_t>(p) & 15)) / sizeof(T);
  if (const T *r = scalar(p, h)) return r;
  const auto lanes = make_lanes();
  return scan_aligned<T, StepBlocks>(p + h, n - h, lanes, scalar, hit);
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
// its blocks could never be aligned. The short input and an aligned start
// need no call of their own, so they run without saving a register.
template <typename T, u32 ShortBelow, u32 StepBlocks = k_scan_step_blocks, typename MakeLanes,
          typename Scalar, typename Hit = first_lane<T>>
[[gnu::always_inline]] inline const T *scan_sse(const T *data, u32 n, MakeLanes make_lanes,
                                                Scalar scalar, Hit hit = {}) {
  static_assert(StepBlocks == 8 || StepBlocks == 16);
  static_assert(ShortBelow * sizeof(T) >= 32, "the head leaves at least one block");
  if (n == 0) return nullptr;
  if (n < ShortBelow || !is_element_aligned<T>(data)) return scalar(data, n);
  if ((reinterpret_cast<uintptr_t>(data) & 15) != 0)
    return scan_with_head<T, StepBlocks>(data, n, make_lanes, scalar, hit);
  const auto lanes = make_lanes();
  return scan_aligned<T, StepBlocks>(data, n, lanes, scalar, hit);
}

}  // namespace zep::detail
