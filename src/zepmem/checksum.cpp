// SPDX-License-Identifier: MIT
// checksum.cpp: the word checksum family ChkSum32 (32-bit wrap-around sum of
// 32-bit words plus a start value) with its table, slot and timing selector.
#include <emmintrin.h>

#include "dispatch.hpp"
#include "portable.hpp"

namespace {
using namespace zep::detail;

constexpr t_ChkSum32 *ChkSum32_gen = checksum_gen;

// Counts the remaining words down to 0 instead of comparing against an end
// address.
u32 ChkSum32_1(const void *data, u32 n, u32 s) {
  if (n == 0 || data == nullptr) return 0;
  const Byte *b = static_cast<const Byte *>(data);
  for (u32 c = n; c != 0; --c, b += 4) {
    u32 w;
    __builtin_memcpy(&w, b, sizeof w);
    s += w;
  }
  return s;
}

// Head words up to a 16-byte boundary, aligned blocks into lane sums (four
// independent accumulators so the additions overlap), tail words.
// Short arrays, and addresses from which whole words never reach a 16-byte
// boundary, take the portable loop.
u32 ChkSum32_sse(const void *data, u32 n, u32 s) {
  if (n == 0 || data == nullptr) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(data);
  if (n <= 7 || (a & 3) != 0) return checksum_gen(data, n, s);
  const u32 *p = static_cast<const u32 *>(data);
  if (const u32 mis = static_cast<u32>(a & 15); mis != 0) {
    const u32 h = (16 - mis) / 4;
    s = add_words(p, h, s);
    p += h;
    n -= h;
  }
  const __m128i *v = reinterpret_cast<const __m128i *>(p);
  __m128i l0 = _mm_setzero_si128(), l1 = l0, l2 = l0, l3 = l0;
  // Eight blocks per step into four lane sums: each addition reads its block
  // straight from memory and waits only for its own sum's previous one.
  for (const __m128i *const end = v + size_t{n / 32} * 8; v != end; v += 8) {
    l0 = _mm_add_epi32(l0, _mm_load_si128(v));
    l1 = _mm_add_epi32(l1, _mm_load_si128(v + 1));
    l2 = _mm_add_epi32(l2, _mm_load_si128(v + 2));
    l3 = _mm_add_epi32(l3, _mm_load_si128(v + 3));
    l0 = _mm_add_epi32(l0, _mm_load_si128(v + 4));
    l1 = _mm_add_epi32(l1, _mm_load_si128(v + 5));
    l2 = _mm_add_epi32(l2, _mm_load_si128(v + 6));
    l3 = _mm_add_epi32(l3, _mm_load_si128(v + 7));
  }
  for (u32 blocks = n / 4 % 8; blocks != 0; --blocks, ++v)
    l0 = _mm_add_epi32(l0, _mm_load_si128(v));
  __m128i t = _mm_add_epi32(_mm_add_epi32(l0, l1), _mm_add_epi32(l2, l3));
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
  s += static_cast<u32>(_mm_cvtsi128_si32(t));
  return add_words(v, n % 4, s);
}

// Sums the whole cleared scratch block from 0.
constexpr auto bench_checksum = [](t_ChkSum32 *entry, void *scratch, auto...) {
  keep(entry(scratch, k_scratch_bytes / 4, 0));
};
}  // namespace

extern "C" {

t_ChkSum32 *const ChkSum32_f[k_ChkSum32_NF] = {ChkSum32_gen, ChkSum32_1, ChkSum32_sse};

t_ChkSum32 *ChkSum32 = Init_ChkSum32;

u32 Init_ChkSum32(const void *data, u32 n, u32 s) {
  return select_by_timing<ChkSum32, ChkSum32_f, bench_checksum>(data, n, s);
}

}  // extern "C"
