// SPDX-License-Identifier: MIT
// simd.hpp: the operations on vectors of W bytes (16: SSE2's __m128i, 32:
// AVX2's __m256i, 64: AVX-512's __m512i), the one table of operations that
// the vector code of every module is written over; nothing else lives here.
//
// No include guard: a module includes this file once per processor version,
// inside that version's namespace zep::detail::ZEP_TARGET_NAME and, for
// x86-64-v3, between ZEP_BEGIN_X86_64_V3 and ZEP_END_X86_64_V3 with
// ZEP_TARGET_V3 defined (for x86-64-v4, between ZEP_BEGIN_X86_64_V4 and
// ZEP_END_X86_64_V4 with ZEP_TARGET_V3 and ZEP_TARGET_V4 defined), so that
// each version's operations carry its instruction set. The 32-byte
// operations exist only in those two inclusions, the 64-byte ones in the
// last. <immintrin.h> comes first.
//
// `masks` tells the two kinds apart. Without it (16, 32) a compare gives a
// vector whose matching lanes are all ones, and mask() its byte mask. With it
// (64) a compare gives a mask register: the lane tests (zero_lanes,
// le_lanes) give the byte mask at once (bit j: byte j, for the lowest byte
// of each matching lane), mask() passes it on, and loads and stores may leave
// out bytes (load_bytes, store_bytes).

namespace zep::detail::ZEP_TARGET_NAME {
// ---- vectors -----------------------------------------------------------------

// The operations on vectors of W bytes (keyed by the width: GCC drops a
// vector type's attributes when it is a template argument). Forced inline,
// as the intrinsics they stand for are, so that the inliner weighs a shape
// as it would the intrinsics written out.
template <u32 W>
struct simd;

template <>
struct simd<16> {
  using V = __m128i;
  static constexpr u32 bytes = 16;
  static constexpr bool masks = false;
  [[gnu::always_inline]] static V load(const void *p) {
    return _mm_load_si128(static_cast<const V *>(p));
  }
  [[gnu::always_inline]] static V loadu(const void *p) {
    return _mm_loadu_si128(static_cast<const V *>(p));
  }
  // An aligned block that may reach past the end of a text: it lies in one
  // page and cannot fault. Read by assembly, so that the address sanitizer
  // does not report the bytes behind the terminator.
  [[gnu::always_inline]] static V load_in_page(const void *p) {
    V x;
#if defined(ZEP_TARGET_V3)
    asm("vmovdqa %1, %0" : "=x"(x) : "m"(*static_cast<const V *>(p)));
#else
    asm("movdqa %1, %0" : "=x"(x) : "m"(*static_cast<const V *>(p)));
#endif
    return x;
  }
  [[gnu::always_inline]] static void store(void *p, V x) {
    _mm_store_si128(static_cast<V *>(p), x);
  }
  [[gnu::always_inline]] static void storeu(void *p, V x) {
    _mm_storeu_si128(static_cast<V *>(p), x);
  }
  [[gnu::always_inline]] static u32 mask(V x) { return static_cast<u32>(_mm_movemask_epi8(x)); }
  [[gnu::always_inline]] static V zero() { return _mm_setzero_si128(); }
  [[gnu::always_inline]] static V low(V a) { return a; }
  [[gnu::always_inline]] static V or_(V a, V b) { return _mm_or_si128(a, b); }
  [[gnu::always_inline]] static V and_(V a, V b) { return _mm_and_si128(a, b); }
  [[gnu::always_inline]] static V not_(V a) { return _mm_xor_si128(a, _mm_cmpeq_epi32(a, a)); }
  template <typename T>
  [[gnu::always_inline]] static V set1(T v) {
    if constexpr (sizeof(T) == 1)
      return _mm_set1_epi8(static_cast<char>(v));
    else if constexpr (sizeof(T) == 2)
      return _mm_set1_epi16(static_cast<short>(v));
    else if constexpr (sizeof(T) == 4)
      return _mm_set1_epi32(static_cast<int>(v));
    else
      return _mm_set1_epi64x(static_cast<long long>(v));
  }
  // The 64-bit compares are SSE4.1 and SSE4.2, the 16- and 32-bit minimums
  // SSE4.1: only the x86-64-v3 inclusion instantiates them.
  template <typename T>
  [[gnu::always_inline]] static V eq(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm_cmpeq_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm_cmpeq_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm_cmpeq_epi32(a, b);
    else
      return _mm_cmpeq_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V sub(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm_sub_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm_sub_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm_sub_epi32(a, b);
    else
      return _mm_sub_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V add(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm_add_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm_add_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm_add_epi32(a, b);
    else
      return _mm_add_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V min_u(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm_min_epu8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm_min_epu16(a, b);
    else
      return _mm_min_epu32(a, b);
  }
  [[gnu::always_inline]] static V gt64(V a, V b) { return _mm_cmpgt_epi64(a, b); }
  [[gnu::always_inline]] static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  // The sum of the four 32-bit lanes.
  [[gnu::always_inline]] static u32 sum32(V t) {
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return static_cast<u32>(_mm_cvtsi128_si32(t));
  }

  // Byte shuffles work within each 16-byte lane: a vector is `lanes` lanes,
  // lane<K> the K-th, loaded from p + K * stride by load_lanes, and a
  // 16-byte table stands in every lane. The shuffle and the byte multiply-add
  // are SSSE3: only the x86-64-v3 inclusion instantiates them.
  static constexpr u32 lanes = 1;
  template <u32 K>
  [[gnu::always_inline]] static __m128i lane(V a) {
    static_assert(K == 0);
    return a;
  }
  [[gnu::always_inline]] static V load_lanes(const void *p, u32) { return loadu(p); }
  [[gnu::always_inline]] static V table(const void *t16) { return loadu(t16); }
  [[gnu::always_inline]] static V shuffle8(V table, V index) {
    return _mm_shuffle_epi8(table, index);
  }
  template <int N>
  [[gnu::always_inline]] static V srl32(V a) {
    return _mm_srli_epi32(a, N);
  }
  [[gnu::always_inline]] static V gt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  [[gnu::always_inline]] static V subs_u8(V a, V b) { return _mm_subs_epu8(a, b); }
  [[gnu::always_inline]] static V maddubs16(V a, V b) { return _mm_maddubs_epi16(a, b); }
  [[gnu::always_inline]] static V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  [[gnu::always_inline]] static V mulhi_u16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  [[gnu::always_inline]] static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
};

#if defined(ZEP_TARGET_V3)
template <>
struct simd<32> {
  using V = __m256i;
  static constexpr u32 bytes = 32;
  static constexpr bool masks = false;
  [[gnu::always_inline]] static V load(const void *p) {
    return _mm256_load_si256(static_cast<const V *>(p));
  }
  [[gnu::always_inline]] static V loadu(const void *p) {
    return _mm256_loadu_si256(static_cast<const V *>(p));
  }
  [[gnu::always_inline]] static V load_in_page(const void *p) {
    V x;
    asm("vmovdqa %1, %0" : "=x"(x) : "m"(*static_cast<const V *>(p)));
    return x;
  }
  [[gnu::always_inline]] static void store(void *p, V x) {
    _mm256_store_si256(static_cast<V *>(p), x);
  }
  [[gnu::always_inline]] static void storeu(void *p, V x) {
    _mm256_storeu_si256(static_cast<V *>(p), x);
  }
  [[gnu::always_inline]] static u32 mask(V x) { return static_cast<u32>(_mm256_movemask_epi8(x)); }
  [[gnu::always_inline]] static V zero() { return _mm256_setzero_si256(); }
  [[gnu::always_inline]] static V or_(V a, V b) { return _mm256_or_si256(a, b); }
  [[gnu::always_inline]] static V and_(V a, V b) { return _mm256_and_si256(a, b); }
  [[gnu::always_inline]] static V not_(V a) {
    return _mm256_xor_si256(a, _mm256_cmpeq_epi32(a, a));
  }
  [[gnu::always_inline]] static __m128i low(V a) { return _mm256_castsi256_si128(a); }
  template <typename T>
  [[gnu::always_inline]] static V set1(T v) {
    if constexpr (sizeof(T) == 1)
      return _mm256_set1_epi8(static_cast<char>(v));
    else if constexpr (sizeof(T) == 2)
      return _mm256_set1_epi16(static_cast<short>(v));
    else if constexpr (sizeof(T) == 4)
      return _mm256_set1_epi32(static_cast<int>(v));
    else
      return _mm256_set1_epi64x(static_cast<long long>(v));
  }
  template <typename T>
  [[gnu::always_inline]] static V eq(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm256_cmpeq_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm256_cmpeq_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm256_cmpeq_epi32(a, b);
    else
      return _mm256_cmpeq_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V sub(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm256_sub_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm256_sub_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm256_sub_epi32(a, b);
    else
      return _mm256_sub_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V add(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm256_add_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm256_add_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm256_add_epi32(a, b);
    else
      return _mm256_add_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V min_u(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm256_min_epu8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm256_min_epu16(a, b);
    else
      return _mm256_min_epu32(a, b);
  }
  [[gnu::always_inline]] static V gt64(V a, V b) { return _mm256_cmpgt_epi64(a, b); }
  [[gnu::always_inline]] static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  [[gnu::always_inline]] static u32 sum32(V t) {
    return simd<16>::sum32(_mm_add_epi32(low(t), _mm256_extracti128_si256(t, 1)));
  }

  static constexpr u32 lanes = 2;
  template <u32 K>
  [[gnu::always_inline]] static __m128i lane(V a) {
    static_assert(K < 2);
    return _mm256_extracti128_si256(a, K);
  }
  [[gnu::always_inline]] static V load_lanes(const void *p, u32 stride) {
    const Byte *b = static_cast<const Byte *>(p);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(simd<16>::loadu(b)),
                                   simd<16>::loadu(b + stride), 1);
  }
  [[gnu::always_inline]] static V table(const void *t16) {
    return _mm256_broadcastsi128_si256(simd<16>::loadu(t16));
  }
  [[gnu::always_inline]] static V shuffle8(V table, V index) {
    return _mm256_shuffle_epi8(table, index);
  }
  template <int N>
  [[gnu::always_inline]] static V srl32(V a) {
    return _mm256_srli_epi32(a, N);
  }
  [[gnu::always_inline]] static V gt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  [[gnu::always_inline]] static V subs_u8(V a, V b) { return _mm256_subs_epu8(a, b); }
  [[gnu::always_inline]] static V maddubs16(V a, V b) { return _mm256_maddubs_epi16(a, b); }
  [[gnu::always_inline]] static V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  [[gnu::always_inline]] static V mulhi_u16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  [[gnu::always_inline]] static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
};
#endif

#if defined(ZEP_TARGET_V4)
// GCC 12's 512-bit minimums and extracts start from an undefined vector
// written as a self-initialised variable, which -Wmaybe-uninitialized flags
// wherever they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <>
struct simd<64> {
  using V = __m512i;
  static constexpr u32 bytes = 64;
  static constexpr bool masks = true;
  [[gnu::always_inline]] static V load(const void *p) { return _mm512_load_si512(p); }
  [[gnu::always_inline]] static V loadu(const void *p) { return _mm512_loadu_si512(p); }
  [[gnu::always_inline]] static void store(void *p, V x) { _mm512_store_si512(p, x); }
  [[gnu::always_inline]] static void storeu(void *p, V x) { _mm512_storeu_si512(p, x); }
  // The bytes of p that `keep` names (bit j: byte j), the others 0. The
  // others are not read and cannot fault, but one in an unmapped page costs
  // a hundred loads: callers keep them in blocks that hold bytes they read.
  [[gnu::always_inline]] static V load_bytes(const void *p, u64 keep) {
    return _mm512_maskz_loadu_epi8(keep, p);
  }
  [[gnu::always_inline]] static void store_bytes(void *p, u64 keep, V x) {
    _mm512_mask_storeu_epi8(p, keep, x);
  }
  [[gnu::always_inline]] static u64 mask(u64 byte_mask) { return byte_mask; }
  [[gnu::always_inline]] static V zero() { return _mm512_setzero_si512(); }
  [[gnu::always_inline]] static V or_(V a, V b) { return _mm512_or_si512(a, b); }
  [[gnu::always_inline]] static V and_(V a, V b) { return _mm512_and_si512(a, b); }
  [[gnu::always_inline]] static V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
  [[gnu::always_inline]] static __m128i low(V a) { return _mm512_castsi512_si128(a); }
  template <typename T>
  [[gnu::always_inline]] static V set1(T v) {
    if constexpr (sizeof(T) == 1)
      return _mm512_set1_epi8(static_cast<char>(v));
    else if constexpr (sizeof(T) == 2)
      return _mm512_set1_epi16(static_cast<short>(v));
    else if constexpr (sizeof(T) == 4)
      return _mm512_set1_epi32(static_cast<int>(v));
    else
      return _mm512_set1_epi64(static_cast<long long>(v));
  }
  template <typename T>
  [[gnu::always_inline]] static V add(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm512_add_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm512_add_epi16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm512_add_epi32(a, b);
    else
      return _mm512_add_epi64(a, b);
  }
  template <typename T>
  [[gnu::always_inline]] static V min_u(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm512_min_epu8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm512_min_epu16(a, b);
    else if constexpr (sizeof(T) == 4)
      return _mm512_min_epu32(a, b);
    else
      return _mm512_min_epu64(a, b);
  }
  // A mask of T-wide lanes (bit i: lane i) as a byte mask: each lane's bit
  // at its lowest byte, which is all a search reads (the element is the
  // lowest set bit over sizeof(T)).
  template <typename T>
  [[gnu::always_inline]] static u64 lane_bytes(u64 lanes) {
    if constexpr (sizeof(T) == 1)
      return lanes;
    else if constexpr (sizeof(T) == 2)
      return _pdep_u64(lanes, 0x5555555555555555u);
    else if constexpr (sizeof(T) == 4)
      return _pdep_u64(lanes, 0x1111111111111111u);
    else
      return _pdep_u64(lanes, 0x0101010101010101u);
  }
  // Byte mask of the lanes of a that are 0. No lane, the usual case, is told
  // from the mask register itself, without spreading (faster at 64 bytes;
  // the range's compare measured slower so).
  template <typename T>
  [[gnu::always_inline]] static u64 zero_lanes(V a) {
    u64 lanes;
    if constexpr (sizeof(T) == 1)
      return _mm512_testn_epi8_mask(a, a);
    else if constexpr (sizeof(T) == 2)
      lanes = _mm512_testn_epi16_mask(a, a);
    else if constexpr (sizeof(T) == 4)
      lanes = _mm512_testn_epi32_mask(a, a);
    else
      lanes = _mm512_testn_epi64_mask(a, a);
    return __builtin_expect(lanes == 0, 1) ? 0 : lane_bytes<T>(lanes);
  }
  // Byte mask of the lanes with a <= b, unsigned.
  template <typename T>
  [[gnu::always_inline]] static u64 le_lanes(V a, V b) {
    if constexpr (sizeof(T) == 1)
      return _mm512_cmple_epu8_mask(a, b);
    else if constexpr (sizeof(T) == 2)
      return lane_bytes<T>(_mm512_cmple_epu16_mask(a, b));
    else if constexpr (sizeof(T) == 4)
      return lane_bytes<T>(_mm512_cmple_epu32_mask(a, b));
    else
      return lane_bytes<T>(_mm512_cmple_epu64_mask(a, b));
  }
  [[gnu::always_inline]] static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
  [[gnu::always_inline]] static u32 sum32(V t) {
    return simd<32>::sum32(
        _mm256_add_epi32(_mm512_castsi512_si256(t), _mm512_extracti64x4_epi64(t, 1)));
  }
};
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

template <u32 W>
using vec_t = typename simd<W>::V;
template <u32 W>
using simd_of = simd<W>;

// v in every lane of T's width (16 bytes).
template <typename T>
inline __m128i broadcast(T v) {
  return simd<16>::set1(v);
}

}  // namespace zep::detail::ZEP_TARGET_NAME
