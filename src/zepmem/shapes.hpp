// SPDX-License-Identifier: MIT
// shapes.hpp: the vector shapes of the searches, the fill, the lengths and
// the checksum, written once over a vector width W and the operations of
// common/simd.hpp (16: SSE2's __m128i, 32: AVX2's __m256i, 64: AVX-512's
// __m512i), with the lane predicates the searches plug into them.
//
// No include guard: scan.hpp includes this file three times. Once as it is,
// in zep::detail::baseline (whose names zep::detail uses), for the
// instantiations of the baseline versions and the `_sse` entries, which stay
// SSE2; once between ZEP_BEGIN_X86_64_V3 and ZEP_END_X86_64_V3, in
// zep::detail::x86_64_v3 with ZEP_TARGET_V3 defined, so that every function,
// template and lambda of the second inclusion is compiled for x86-64-v3; and
// once likewise for x86-64-v4 in zep::detail::x86_64_v4. That is one source
// compiled per target, not a copy: a template cannot take its instruction
// set from the function that instantiates it. The 32-byte operations exist
// only in the last two inclusions, the 64-byte ones in the last; scan.hpp
// includes them before each inclusion of the shapes.
//
// A search scan is: aligned blocks of W bytes tested by a lane predicate,
// one by one up to a multiple of 64 bytes, in groups of 64 bytes up to a
// step boundary and then a step at a time, each step's scores folded before
// one test; before them a head and after them a tail. The SSE2 scan takes
// its head up to the first multiple of 16 bytes and its tail from a scalar
// routine; the wide scan reads both as vectors inside the array. Each part
// runs in ascending address order and stops at its first match, so the
// lowest-addressed match wins, and no byte outside the named elements is
// read.

namespace zep::detail::ZEP_TARGET_NAME {
// ---- lane predicates -----------------------------------------------------------
// A predicate gives each block a score; the scores of a step's blocks are
// folded with combine(), and hits() turns a score, or a folded one, into a
// vector whose matching lanes have their top bit set. Folding first lets a
// step of several blocks cost one test and one branch. half() gives the same
// predicate on 16-byte vectors, for the short input of a wide scan.

// Lanes equal to v, at T's width (SSE2 compares 8-, 16- and 32-bit lanes,
// AVX2 64-bit ones too). Scores are lane masks and fold with OR. With mask
// registers the scores are x XOR v, which fold with an unsigned minimum and
// are 0 where a lane matches: a compare into a mask register per step
// rather than per block (folding masks ran slower than folding vectors).
template <typename T, u32 W = 16>
struct equal_lanes {
  static constexpr u32 width = W;
  using S = simd<W>;
  using V = typename S::V;
  V v;
  static equal_lanes of(T value) { return {S::set1(value)}; }
  V score(V x) const {
    if constexpr (S::masks)
      return S::xor_(x, v);
    else
      return S::template eq<T>(x, v);
  }
  static V combine(V a, V b) {
    if constexpr (S::masks)
      return S::template min_u<T>(a, b);
    else
      return S::or_(a, b);
  }
  static auto hits(V s) {
    if constexpr (S::masks)
      return S::template zero_lanes<T>(s);
    else
      return s;
  }
  equal_lanes<T, 16> half() const { return {S::low(v)}; }
};

// Elements with lo <= x <= hi (lo <= hi), of either signedness: x - lo,
// taken modulo 2^bits, is at most hi - lo exactly for the elements in range,
// since flipping the top bit of x and lo to compare signed lanes leaves the
// difference as it is. Up to 32 bits the scores are those differences and
// fold with an unsigned minimum, which is in range where any block's element
// is (SSE2 has it for bytes only). 64-bit lanes, which have no unsigned
// minimum, compare signed with the top bit flipped, folded into lo: the
// scores are the lanes that fail, which fold with AND. The wide scan adds
// -lo rather than subtracting lo: an addition takes its block straight from
// memory, a subtraction of lo needs a load of its own. The SSE2 scan keeps
// its subtraction, whose code is as measured. With mask registers every
// width has its unsigned minimum and compare, 64 bits too.
template <typename T, u32 W = 16, bool Adds = W != 16>
struct offset_range {
  static constexpr u32 width = W;
  using S = simd<W>;
  using V = typename S::V;
  static constexpr bool wide = sizeof(T) == 8 && !S::masks, subtracts = !Adds && !wide;
  using U = std::make_unsigned_t<T>;
  V lo, span;  // lo, or what is added instead: -lo (less the flip for 64 bits)
  static offset_range of(T lo, T hi) {
    const U span = static_cast<U>(static_cast<U>(hi) - static_cast<U>(lo));
    constexpr U flip = wide ? U{1} << (8 * sizeof(U) - 1) : U{0};
    if constexpr (subtracts) return {S::set1(lo), S::set1(span)};
    return {S::set1(static_cast<U>(flip - static_cast<U>(lo))),
            S::set1(static_cast<U>(span ^ flip))};
  }
  V score(V x) const {
    if constexpr (subtracts) return S::template sub<T>(x, lo);
    if constexpr (wide) return S::gt64(S::template add<T>(lo, x), span);
    return S::template add<T>(lo, x);
  }
  static V combine(V a, V b) {
    if constexpr (wide)
      return S::and_(a, b);
    else
      return S::template min_u<T>(a, b);
  }
  auto hits(V s) const {
    if constexpr (S::masks)
      return S::template le_lanes<T>(s, span);
    else if constexpr (wide)
      return S::not_(s);
    else
      return S::template eq<T>(S::template min_u<T>(s, span), s);
  }
  offset_range<T, 16, true> half() const { return {S::low(lo), S::low(span)}; }
};

// The byte range of the SSE2 searches.
using byte_offset_range = offset_range<Byte, 16>;

// Another predicate applied to the block ANDed with a mask (bit fields).
template <typename Inner>
struct masked {
  static constexpr u32 width = Inner::width;
  using S = simd<width>;
  using V = typename S::V;
  V mask;
  Inner inner;
  V score(V x) const { return inner.score(S::and_(x, mask)); }
  V combine(V a, V b) const { return inner.combine(a, b); }
  auto hits(V s) const { return inner.hits(s); }
  auto half() const {
    using H = decltype(inner.half());
    return masked<H>{S::low(mask), inner.half()};
  }
};

// ---- the aligned blocks --------------------------------------------------------

// Hit handler of a first-match search: the element of the lowest set bit of
// the byte mask (bit j stands for byte j from `block`).
template <typename T>
struct first_lane {
  const T *operator()(const T *block, u64 mask) const {
    return block + static_cast<u32>(__builtin_ctzll(mask)) / sizeof(T);
  }
};

// A handler that collects every match and never stops the scan says so
// (collects = true): the wide scan then clears the bits of bytes it has
// seen already, which its overlapping loads read twice. collecting{f} says
// so of the handler f.
template <typename Hit>
inline constexpr bool collects_of = requires {
  requires Hit::collects;
};
template <typename F>
struct collecting {
  static constexpr bool collects = true;
  F f;
  template <typename T>
  const T *operator()(const T *block, u64 mask) {
    return f(block, mask);
  }
};

// Byte mask of the block of W bytes at v (bit j: byte j from v): a u32 up to
// 32 bytes, a u64 for 64.
template <u32 W, typename Lanes>
inline auto block_mask(const void *v, const Lanes &lanes) {
  using S = simd_of<W>;
  return S::mask(lanes.hits(lanes.score(S::load(v))));
}

// The scores of the N blocks from v, folded as a balanced tree: a step then
// waits on log2(N) folds instead of N - 1 (a minimum, unlike OR, is not
// reassociated by the compiler).
template <u32 N, u32 W, typename Lanes>
inline vec_t<W> fold_scores(const vec_t<W> *v, const Lanes &lanes) {
  if constexpr (N == 1) {
    vec_t<W> s = lanes.score(simd_of<W>::load(v));
    // GCC 12 issues the 64-byte loads of a step out of address order, which
    // cost a seventh at 1 MiB (measured): each score, its load folded in,
    // stays behind the one before.
    if constexpr (simd_of<W>::masks) asm volatile("" : "+v"(s));
    return s;
  } else
    return lanes.combine(fold_scores<N / 2, W>(v, lanes),
                         fold_scores<N - N / 2, W>(v + N / 2, lanes));
}

// A group: the blocks of 64 bytes, whose byte mask fills a u64.
template <u32 W>
inline constexpr u32 k_group_blocks = 64 / W;

// Byte mask of the group at v (bit j: byte j from v).
template <u32 W, typename Lanes>
inline u64 mask_of_group(const vec_t<W> *v, const Lanes &lanes) {
  u64 m = 0;
  for (u32 j = 0; j < k_group_blocks<W>; ++j) m |= u64{block_mask<W>(v + j, lanes)} << (W * j);
  return m;
}

// A group at p, found to hold a match: its byte mask goes to hit(). The
// blocks are read again rather than their scores kept: holding every score
// through a step would cost a register copy each.
template <u32 W, typename T, typename Lanes, typename Hit>
inline const T *hit_in_group(const T *p, const Lanes &lanes, Hit &hit) {
  const vec_t<W> *v = reinterpret_cast<const vec_t<W> *>(p);
  asm("" : "+r"(v));
  return hit(p, mask_of_group<W>(v, lanes));
}

// The folds of `fold` folded as a balanced tree.
template <u32 N, u32 W, typename Lanes>
inline vec_t<W> combine_all(const vec_t<W> *fold, const Lanes &lanes) {
  if constexpr (N == 1)
    return fold[0];
  else
    return lanes.combine(combine_all<N / 2, W>(fold, lanes),
                         combine_all<N - N / 2, W>(fold + N / 2, lanes));
}

// One step over the N blocks of W bytes from p (a group or more): the scores
// of each group folded, the groups' folds folded again and tested once. Only
// a step with a match looks further: the first group whose fold holds one,
// in address order, is read again for its byte mask, so a match costs one
// group's second reading, not the step's. Returns hit()'s first non-null
// result, or null.
template <u32 N, u32 W, typename T, typename Lanes, typename Hit>
inline const T *scan_step(const T *p, const Lanes &lanes, Hit &hit) {
  using S = simd_of<W>;
  constexpr u32 per_group = k_group_blocks<W>, groups = N / per_group;
  static_assert(N % per_group == 0 && groups <= 8);
  const vec_t<W> *v = reinterpret_cast<const vec_t<W> *>(p);
  vec_t<W> fold[groups];
  for (u32 g = 0; g < groups; ++g)
    fold[g] = fold_scores<per_group, W>(v + size_t{per_group} * g, lanes);
  const vec_t<W> all = combine_all<groups, W>(fold, lanes);
  if (__builtin_expect(S::mask(lanes.hits(all)) == 0, 1)) return nullptr;
  if constexpr (groups == 1) return hit_in_group<W>(p, lanes, hit);
  for (u32 g = 0; g < groups; ++g) {
    if (S::mask(lanes.hits(fold[g])) == 0) continue;
    if (const T *r = hit_in_group<W>(p + g * (64 / sizeof(T)), lanes, hit)) return r;
  }
  return nullptr;
}

// The aligned part of a scan: p is a multiple of W and holds n >= 1
// elements. Single blocks lead up to a multiple of 64 bytes and groups up to
// a multiple of a step; full steps follow, then groups and single blocks for
// what is left, and the tail: the scalar routine's in the SSE2 scan
// (VectorTail false), in the wide scan one unaligned load ending at the end,
// which reads again bytes already searched (the array holds W bytes or more
// before the end). Every group and step starts at a multiple of its own
// size, so it never straddles a page: what it reads after a match lies in
// the match's page and cannot fault, which lets a caller pass a count beyond
// the readable memory when a match is certain, as with memchr; the bytes the
// tail has not seen lie in one aligned block, so in the page of a match.
template <typename T, u32 W, u32 StepBlocks, bool VectorTail, typename Lanes, typename Scalar,
          typename Hit>
[[gnu::always_inline]] inline const T *scan_aligned(const T *p, u32 n, const Lanes &lanes,
                                                    Scalar &scalar, Hit &hit) {
  constexpr u32 per_block = W / sizeof(T), per_group = k_group_blocks<W>;
  u32 blocks = n / per_block;
  // Blocks from p to the next multiple of `step` blocks' bytes.
  auto blocks_to_boundary = [&p](u32 step) {
    return static_cast<u32>(-reinterpret_cast<uintptr_t>(p) & (W * step - 1)) / W;
  };
  auto single_blocks = [&](u32 count) -> const T * {
    for (; count != 0; --count, --blocks, p += per_block) {
      if (const auto m = block_mask<W>(p, lanes); m != 0) {
        if (const T *r = hit(p, u64{m})) return r;
      }
    }
    return nullptr;
  };
  auto groups = [&](u32 count) -> const T * {
    for (; count != 0; --count, blocks -= per_group, p += per_group * per_block) {
      if (const T *r = scan_step<per_group, W>(p, lanes, hit)) return r;
    }
    return nullptr;
  };

  u32 lead = blocks_to_boundary(per_group);
  if (lead != 0) {
    if (const T *r = single_blocks(lead < blocks ? lead : blocks)) return r;
  }
  if (blocks >= per_group) {
    // Fewer blocks than a step are groups whatever the address.
    if (blocks >= StepBlocks) {
      lead = blocks_to_boundary(StepBlocks) / per_group;
      if (const T *r = groups(lead)) return r;
      for (; blocks >= StepBlocks; blocks -= StepBlocks, p += StepBlocks * per_block) {
        if (const T *r = scan_step<StepBlocks, W>(p, lanes, hit)) return r;
      }
    }
    if (const T *r = groups(blocks / per_group)) return r;
  }
  if (const T *r = single_blocks(blocks)) return r;

  n %= per_block;
  if constexpr (VectorTail) {
    if (n == 0) return nullptr;
    using S = simd<W>;
    const Byte *const last = reinterpret_cast<const Byte *>(p + n) - W;
    u64 m = S::mask(lanes.hits(lanes.score(S::loadu(last))));
    if constexpr (collects_of<Hit>) m &= ~u64{0} << (W - n * sizeof(T));
    if (m == 0) return nullptr;
    return hit(reinterpret_cast<const T *>(last), m);
  } else {
    return n == 0 ? nullptr : scalar(p, n);
  }
}

// ---- the SSE2 scan -------------------------------------------------------------

// The scan from an address that is not a multiple of 16: the scalar head,
// then the aligned part. Kept out of line, so that the registers held across
// the head's call are saved only on this path.
template <typename T, u32 StepBlocks, typename MakeLanes, typename Scalar, typename Hit>
[[gnu::noinline]] const T *scan_with_head(const T *p, u32 n, MakeLanes make_lanes, Scalar scalar,
                                          Hit hit) {
  const u32 h = (16 - static_cast<u32>(reinterpret_cast<uintptr_t>(p) & 15)) / sizeof(T);
  if (const T *r = scalar(p, h)) return r;
  const auto lanes = make_lanes();
  return scan_aligned<T, 16, StepBlocks, false>(p + h, n - h, lanes, scalar, hit);
}

// Scans data[0 .. n-1] in 16-byte blocks.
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
  return scan_aligned<T, 16, StepBlocks, false>(data, n, lanes, scalar, hit);
}

// ---- the wide scan -------------------------------------------------------------

inline constexpr u32 k_page_bytes = 4096;

// The `bytes` bytes from p (1 .. 31, a whole number of elements), which lie
// in one page: two loads of L bytes, the largest power of two not above
// `bytes` (at most 16), one at p and one ending at p + bytes, overlapping
// where `bytes` is not L or 2L, tested as one 16-byte vector. The lanes past
// 2L bytes of a narrower pair are not looked at. lanes16 works on 16 bytes.
template <typename T, typename Lanes16, typename Hit>
[[gnu::always_inline]] inline const T *scan_short(const T *p, u32 bytes, const Lanes16 &lanes16,
                                                  Hit &hit) {
  using S = simd<16>;
  const Byte *b = reinterpret_cast<const Byte *>(p);
  // Forced inline: GCC's flatten leaves a lambda's call out of line.
  auto mask = [&lanes16](__m128i x) __attribute__((always_inline)) {
    return S::mask(lanes16.hits(lanes16.score(x)));
  };
  u32 m;
  if (bytes >= 16) {
    const u32 first = mask(S::loadu(b)), last = mask(S::loadu(b + bytes - 16));
    m = first | (last << (bytes - 16));
  } else if (bytes >= 8) {
    u64 first, last;
    __builtin_memcpy(&first, b, 8);
    __builtin_memcpy(&last, b + bytes - 8, 8);
    const u32 both =
        mask(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
    m = (both & 0xFF) | ((both >> 8) << (bytes - 8));
  } else if (bytes >= 2) {
    // Two pairs of 2 or 4 bytes in one 32-bit word each side: lanes past
    // them are cleared below.
    u32 first, last;
    if (bytes >= 4) {
      __builtin_memcpy(&first, b, 4);
      __builtin_memcpy(&last, b + bytes - 4, 4);
    } else {
      Word f, l;
      __builtin_memcpy(&f, b, 2);
      __builtin_memcpy(&l, b + bytes - 2, 2);
      first = f;
      last = l;
    }
    const u32 l = bytes >= 4 ? 4 : 2;
    const u32 both = mask(_mm_cvtsi64_si128(static_cast<long long>(first | u64{last} << 32)));
    m = (both & ((1u << l) - 1)) | (((both >> 4) & ((1u << l) - 1)) << (bytes - l));
  } else {
    m = mask(_mm_cvtsi32_si128(b[0])) & 1;
  }
  if (m == 0) return nullptr;
  return hit(p, u64{m});
}

// The scores of the N blocks of W bytes from b, at any address, folded.
template <u32 N, u32 W, typename Lanes>
inline vec_t<W> fold_unaligned(const Byte *b, const Lanes &lanes) {
  if constexpr (N == 1)
    return lanes.score(simd<W>::loadu(b));
  else
    return lanes.combine(fold_unaligned<N / 2, W>(b, lanes),
                         fold_unaligned<N - N / 2, W>(b + size_t{N / 2} * W, lanes));
}

// p rounded down to a multiple of W bytes. The low bits come off as a byte
// offset, so that the result stays a pointer derived from p.
template <u32 W, typename B>
[[gnu::always_inline]] inline B *align_down(B *p) {
  return p - (reinterpret_cast<uintptr_t>(p) & (W - 1));
}

// Byte mask of the Bytes (at most 64) from b, at any address.
template <u32 Bytes, u32 W, typename Lanes>
inline u64 mask_unaligned(const Byte *b, const Lanes &lanes) {
  using S = simd<W>;
  u64 m = 0;
  for (u32 j = 0; j < Bytes / W; ++j)
    m |= u64{S::mask(lanes.hits(lanes.score(S::loadu(b + size_t{W} * j))))} << (W * j);
  return m;
}

// The `bytes` bytes from data (L <= bytes <= 2L, L a multiple of W), which
// lie in one page, so that no read of them can fault once one can be made:
// L bytes from the start and L ending at the end, overlapping unless bytes is
// 2L, their scores folded and tested once. Only a match looks further, at the
// parts of up to 64 bytes in address order.
template <u32 L, u32 W, typename T, typename Lanes, typename Hit>
[[gnu::always_inline]] inline const T *scan_span(const T *data, u32 bytes, const Lanes &lanes,
                                                 Hit &hit) {
  using S = simd<W>;
  constexpr u32 part = L < 64 ? L : 64;
  const Byte *const b = reinterpret_cast<const Byte *>(data);
  const Byte *const second = b + bytes - L;
  const auto all =
      lanes.combine(fold_unaligned<L / W, W>(b, lanes), fold_unaligned<L / W, W>(second, lanes));
  if (S::mask(lanes.hits(all)) == 0) return nullptr;
  for (u32 k = 0; k < L; k += part) {
    if (const u64 m = mask_unaligned<part, W>(b + k, lanes); m != 0) {
      if (const T *r = hit(reinterpret_cast<const T *>(b + k), m)) return r;
    }
  }
  for (u32 k = 0; k < L; k += part) {
    const Byte *const q = second + k;
    u64 m = mask_unaligned<part, W>(q, lanes);
    if constexpr (collects_of<Hit>) {  // the bytes before b + L are counted
      if (q < b + L) m = b + L - q >= 64 ? 0 : m & (~u64{0} << (b + L - q));
    }
    if (m != 0) {
      if (const T *r = hit(reinterpret_cast<const T *>(q), m)) return r;
    }
  }
  return nullptr;
}

// The bytes `keep` names (bit j: byte j from a) of the aligned block of W
// bytes at a, with a load that leaves out the others: their byte mask. The
// bytes left out lie in a block that holds bytes of the array, so in a page
// it may read (a masked-off lane in an unmapped page does not fault, but
// costs a hundred loads).
template <u32 W, typename Lanes>
[[gnu::always_inline]] inline u64 kept_mask(const Byte *a, u64 keep, const Lanes &lanes) {
  using S = simd<W>;
  return S::mask(lanes.hits(lanes.score(S::load_bytes(a, keep)))) & keep;
}

// The `bytes` bytes from b (1 .. W) in the aligned blocks of W bytes that
// hold them, one or two, with loads that leave out the bytes around them;
// the second block is read only when the first holds no match, so that a
// search stops in its match's page.
template <u32 W, typename T, typename Lanes, typename Hit>
[[gnu::always_inline]] inline const T *scan_masked(const Byte *b, u32 bytes, const Lanes &lanes,
                                                   Hit &hit) {
  const Byte *const a = align_down<W>(b);
  const u32 from = static_cast<u32>(b - a), to = from + bytes;  // to <= 2W - 1
  const u64 all = ~u64{0};
  u64 keep = all << from;
  if (to < W) keep &= ~(all << to);
  if (const u64 m = kept_mask<W>(a, keep, lanes); m != 0) {
    if (const T *r = hit(reinterpret_cast<const T *>(a), m)) return r;
  }
  if (to <= W) return nullptr;
  const u64 m = kept_mask<W>(a + W, ~(all << (to - W)), lanes);
  return m == 0 ? nullptr : hit(reinterpret_cast<const T *>(a + W), m);
}

// Scans data[0 .. n-1] in blocks of W bytes, arguments as scan_sse's (with
// make_lanes() giving a predicate on W bytes). Up to 8W bytes that lie in
// one page are short input, read as overlapping loads and tested at once.
// Longer arrays, or those crossing a page: the first W bytes are one
// unaligned load, unless the start lies in the last W - 1 bytes of its page,
// where such a load could reach a page beyond a match: those bytes, up to the
// page's end, go as short input. Aligned blocks follow, and what is left
// after them is one unaligned load ending at the array's end, which reads
// again bytes already searched: the bytes not yet searched lie in one
// aligned block, so in the page of a match among them. Fewer than W bytes
// across a page are the scalar routine's, which also takes wide arrays that
// break the element alignment rule. With mask registers, up to W bytes
// anywhere go as masked loads of the aligned blocks that hold them, and the
// head of a longer array is its first aligned block, the bytes before the
// array left out.
template <typename T, u32 W, u32 StepBlocks, typename MakeLanes, typename Scalar,
          typename Hit = first_lane<T>>
[[gnu::always_inline]] inline const T *scan_wide(const T *data, u32 n, MakeLanes make_lanes,
                                                 Scalar scalar, Hit hit = {}) {
  using S = simd_of<W>;
  static_assert(StepBlocks % k_group_blocks<W> == 0);
  if (n == 0) return nullptr;
  if (!is_element_aligned<T>(data)) return scalar(data, n);
  const auto lanes = make_lanes();
  const Byte *b = reinterpret_cast<const Byte *>(data);
  const u32 in_page = static_cast<u32>(reinterpret_cast<uintptr_t>(b) & (k_page_bytes - 1));
  const u64 bytes = u64{n} * sizeof(T);
  if constexpr (S::masks) {
    if (bytes <= W) return scan_masked<W, T>(b, static_cast<u32>(bytes), lanes, hit);
  }
  if (bytes <= u64{8} * W && in_page + bytes <= k_page_bytes) {
    const u32 k = static_cast<u32>(bytes);
    if constexpr (!S::masks) {
      if (k < W) return scan_short(data, k, lanes.half(), hit);
    }
    if (k <= 2 * W) return scan_span<W, W>(data, k, lanes, hit);
    if (k <= 4 * W) return scan_span<2 * W, W>(data, k, lanes, hit);
    return scan_span<4 * W, W>(data, k, lanes, hit);
  }
  if (bytes < W) return scalar(data, n);
  const Byte *a;  // the first aligned block
  if constexpr (S::masks) {
    a = align_down<W>(b);
    if (a != b) {
      if (const u64 m = kept_mask<W>(a, ~u64{0} << (b - a), lanes); m != 0) {
        if (const T *r = hit(reinterpret_cast<const T *>(a), m)) return r;
      }
      a += W;
    }
  } else if (__builtin_expect(in_page <= k_page_bytes - W, 1)) {
    a = align_down<W>(b + W);
    if (u64 m = S::mask(lanes.hits(lanes.score(S::loadu(b)))); m != 0) {
      if constexpr (collects_of<Hit>) m &= (u64{1} << (a - b)) - 1;
      if (const T *r = hit(data, m)) return r;
    }
  } else {
    const u32 to_page = k_page_bytes - in_page;
    a = b + to_page;
    if (const T *r = scan_short(data, to_page, lanes.half(), hit)) return r;
  }
  const u32 rest = static_cast<u32>(static_cast<u64>(b + bytes - a) / sizeof(T));
  if (rest == 0) return nullptr;
  return scan_aligned<T, W, StepBlocks, true>(reinterpret_cast<const T *>(a), rest, lanes, scalar,
                                              hit);
}

// ---- fill ----------------------------------------------------------------------

// The `bytes` bytes at d (0 < bytes < 2L, a whole number of elements, L a
// power of two up to 16) given the pattern x: one store of L bytes at d and
// one ending at d + bytes, for the largest L not above `bytes`.
[[gnu::always_inline]] inline void fill_short(Byte *d, u32 bytes, __m128i x) {
  if (bytes >= 16) {
    simd<16>::storeu(d, x);
    simd<16>::storeu(d + bytes - 16, x);
    return;
  }
  const u64 v = static_cast<u64>(_mm_cvtsi128_si64(x));
  if (bytes >= 8) {
    __builtin_memcpy(d, &v, 8);
    __builtin_memcpy(d + bytes - 8, &v, 8);
  } else if (bytes >= 4) {
    __builtin_memcpy(d, &v, 4);
    __builtin_memcpy(d + bytes - 4, &v, 4);
  } else if (bytes >= 2) {
    __builtin_memcpy(d, &v, 2);
    __builtin_memcpy(d + bytes - 2, &v, 2);
  } else {
    *d = static_cast<Byte>(v);
  }
}

// Stores of x at the N blocks of W bytes from b, at any address.
template <u32 N, u32 W>
[[gnu::always_inline]] inline void store_unaligned(Byte *b, vec_t<W> x) {
  for (u32 j = 0; j < N; ++j) simd<W>::storeu(b + size_t{W} * j, x);
}

// Fills the n elements at d (n >= 1, d aligned to T) with v in stores of W
// bytes. Up to 8W bytes are two runs of one, two or four stores, one from d
// and one ending at the end, overlapping unless they meet; fewer than W
// bytes are short input. Longer fills store 4W bytes from d, then aligned
// blocks four a turn from the last multiple of W up to d + 4W, and 4W bytes
// ending at the end unless the blocks reach it. Every byte written is one of the n elements', and
// every store's offset from d is a multiple of the element size, so the pattern lands in phase.
template <u32 W, typename T>
[[gnu::always_inline]] inline void fill_vectors(T *d, T v, u32 n) {
  using S = simd_of<W>;
  Byte *const b = reinterpret_cast<Byte *>(d);
  const u64 bytes = u64{n} * sizeof(T);
  const auto x = S::set1(v);
  if (bytes < W) return fill_short(b, static_cast<u32>(bytes), S::low(x));
  Byte *const end = b + bytes;
  constexpr intptr_t block = W;  // the bytes of one store, as a pointer offset
  if (bytes <= u64{2} * W) {
    store_unaligned<1, W>(b, x);
    store_unaligned<1, W>(end - W, x);
    return;
  }
  if (bytes <= u64{4} * W) {
    store_unaligned<2, W>(b, x);
    store_unaligned<2, W>(end - 2 * block, x);
    return;
  }
  store_unaligned<4, W>(b, x);
  if (bytes > u64{8} * W) {
    Byte *a = align_down<W>(b + 4 * block);
    for (; end - a >= 4 * block; a += 4 * block) {
      S::store(a, x);
      S::store(a + block, x);
      S::store(a + 2 * block, x);
      S::store(a + 3 * block, x);
    }
    if (a == end) return;
  }
  store_unaligned<4, W>(end - 4 * block, x);
}

// ---- length --------------------------------------------------------------------

// A length reads aligned blocks of W bytes up to the one holding the
// terminator, and that one whole, past the terminator, as the C library's
// string length does: no count bounds it, and a block that starts at a
// multiple of W never reaches into another page, so the read cannot fault.
// The bytes past the string, inside its block, are outside what the address
// sanitizer lets a load reach: the block reads alone go unchecked (their
// result is tested under it like any other), while the misaligned path and
// every caller stay checked. Valgrind accepts such a load of an aligned
// vector of which some bytes are the string's.
#if !defined(ZEP_READS_WHOLE_BLOCKS)
#define ZEP_READS_WHOLE_BLOCKS __attribute__((no_sanitize("address")))
#endif

// Byte mask of the elements of T equal to 0 in the block of W bytes at a
// (all of an element's bits set). A 64-bit element in 16-byte blocks, which
// SSE2 cannot compare whole, is 0 where both its 32-bit halves are.
template <typename T, u32 W>
[[gnu::always_inline]] inline u64 zero_elements(const Byte *a) {
  using S = simd_of<W>;
  if constexpr (sizeof(T) == 8 && W == 16) {
    const u64 m = S::mask(S::template eq<u32>(S::load(a), S::zero()));
    return m & (m >> 4) & 0x0F0Fu;
  } else if constexpr (S::masks) {  // each zero lane's bit at its lowest byte
    return S::template zero_lanes<T>(S::load(a));
  } else {
    return S::mask(S::template eq<T>(S::load(a), S::zero()));
  }
}

// Elements before the first 0 from s, which starts at a multiple of T's
// size: the block holding s with the lanes before s shifted out, then the
// blocks after it, four a turn, each with its own exit, so that no block
// past the terminator's is read (a load wholly past a heap block is one
// valgrind reports). Counted in 32 bits.
template <typename T, u32 W>
ZEP_READS_WHOLE_BLOCKS inline u32 length_in_blocks(const T *s) {
  const Byte *const b = reinterpret_cast<const Byte *>(s);
  const Byte *a = align_down<W>(b);
  if (const u64 m = zero_elements<T, W>(a) >> (b - a); m != 0)
    return static_cast<u32>(__builtin_ctzll(m) / sizeof(T));
  for (a += W;; a += size_t{4} * W) {
    for (u32 k = 0; k < 4; ++k) {
      if (const u64 m = zero_elements<T, W>(a + size_t{W} * k); m != 0)
        return static_cast<u32>(
            (static_cast<size_t>(a - b) + size_t{W} * k + static_cast<size_t>(__builtin_ctzll(m))) /
            sizeof(T));
    }
  }
}

// The length entry over blocks of W bytes: strings that break the alignment
// rule, whose blocks could never be aligned, are counted one by one.
template <typename T, u32 W>
[[gnu::always_inline]] inline u32 length_vectors(const T *s) {
  if (!is_element_aligned<T>(s)) return length_gen(s);
  return length_in_blocks<T, W>(s);
}

// ---- checksum ------------------------------------------------------------------

// Adds the n words at data to s: head words up to a multiple of W bytes,
// aligned blocks into lane sums (four independent accumulators, so that the
// additions overlap), tail words; with mask registers the head and the tail
// are masked loads of their aligned blocks, added to the lane sums. Short arrays, and addresses
// from which whole words never reach a W-byte boundary, take the portable loop.
template <u32 W>
inline u32 sum_words(const void *data, u32 n, u32 s) {
  using S = simd_of<W>;
  using V = vec_t<W>;
  constexpr u32 per_block = W / 4;
  if (n == 0 || data == nullptr) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(data);
  if (n < 2 * per_block || (a & 3) != 0) return checksum_gen(data, n, s);
  const u32 *p = static_cast<const u32 *>(data);
  V l0 = S::zero(), l1 = l0, l2 = l0, l3 = l0;
  if (const u32 mis = static_cast<u32>(a & (W - 1)); mis != 0) {
    const u32 h = (W - mis) / 4;
    if constexpr (S::masks)  // the words of the first block from p, the others 0
      l1 = S::load_bytes(align_down<W>(reinterpret_cast<const Byte *>(p)), ~u64{0} << mis);
    else
      s = add_words(p, h, s);
    p += h;
    n -= h;
  }
  const V *v = reinterpret_cast<const V *>(p);
  // Eight blocks per step into four lane sums: each addition reads its block
  // straight from memory and waits only for its own sum's previous one.
  for (const V *const end = v + size_t{n / (8 * per_block)} * 8; v != end; v += 8) {
    l0 = S::add32(l0, S::load(v));
    l1 = S::add32(l1, S::load(v + 1));
    l2 = S::add32(l2, S::load(v + 2));
    l3 = S::add32(l3, S::load(v + 3));
    l0 = S::add32(l0, S::load(v + 4));
    l1 = S::add32(l1, S::load(v + 5));
    l2 = S::add32(l2, S::load(v + 6));
    l3 = S::add32(l3, S::load(v + 7));
  }
  for (u32 blocks = n / per_block % 8; blocks != 0; --blocks, ++v) l0 = S::add32(l0, S::load(v));
  if constexpr (S::masks) {  // the words of the last block up to the end, the others 0
    if (const u32 tail = n % per_block; tail != 0)
      l2 = S::add32(l2, S::load_bytes(v, ~(~u64{0} << (4 * tail))));
    return s + S::sum32(S::add32(S::add32(l0, l1), S::add32(l2, l3)));
  }
  s += S::sum32(S::add32(S::add32(l0, l1), S::add32(l2, l3)));
  return add_words(v, n % per_block, s);
}

// ---- portable entries at this version's width -----------------------------------

// What the x86-64-v3 and x86-64-v4 versions of the portable value searches,
// range searches and lengths run: the shapes above over the version's own
// vectors and step (32 bytes and 512-byte steps; 64 bytes and 512-byte steps
// of one mask compare), the portable loops for what a scan leaves to a
// scalar routine. Written once here and compiled in each version's
// inclusion, so that an entry names each level's instantiation.
#if defined(ZEP_TARGET_V3)
#if defined(ZEP_TARGET_V4)
inline constexpr u32 k_width = 64, k_step = k_v4_step_blocks;
#else
inline constexpr u32 k_width = 32, k_step = k_wide_step_blocks;
#endif

template <typename T>
T *value_search_at_width(const T *p, T v, u32 n) {
  const T *r = scan_wide<T, k_width, k_step>(
      p, n, [v] { return equal_lanes<T, k_width>::of(v); },
      [v](const T *q, u32 k) -> const T * { return search_gen(q, v, k); });
  return const_cast<T *>(r);
}

// The offset test serves both signednesses once lo <= hi is known (an empty
// range matches nothing and is not read).
template <typename T>
T *range_at_width(const T *p, T lo, T hi, u32 n) {
  if (hi < lo) return nullptr;
  const T *r = scan_wide<T, k_width, k_step>(
      p, n, [lo, hi] { return offset_range<T, k_width>::of(lo, hi); },
      [test = within_span<T, true>{lo, hi}](const T *q, u32 k) {
        return plain_loop{}(q, k, test);
      });
  return const_cast<T *>(r);
}

template <typename T>
u32 length_at_width(const T *s) {
  return length_vectors<T, k_width>(s);
}
#endif

}  // namespace zep::detail::ZEP_TARGET_NAME
