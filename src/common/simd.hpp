// SPDX-License-Identifier: MIT
// simd.hpp: the operations on vectors of W bytes (16: SSE2's __m128i, 32:
// AVX2's __m256i), the one table of operations that the vector code of every
// module is written over; nothing else lives here.
//
// No include guard: a module includes this file once per processor version,
// inside that version's namespace zep::detail::ZEP_TARGET_NAME and, for
// x86-64-v3, between ZEP_BEGIN_X86_64_V3 and ZEP_END_X86_64_V3 with
// ZEP_TARGET_V3 defined, so that each version's operations carry its
// instruction set. The 32-byte operations exist only in that inclusion.
// <immintrin.h> comes first.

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
