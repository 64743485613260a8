// SPDX-License-Identifier: MIT
// fill.cpp: the fill families memset8 .. memset64 with their tables, slots
// and timing selectors.
#include <emmintrin.h>

#include "dispatch.hpp"
#include "common/multiversion.hpp"
#include "portable.hpp"
#include "scan.hpp"
#include "strinsn.hpp"

namespace {
using namespace zep::detail;

// Fills of this many bytes and more go to the string store, which streams
// past the caches as the C library's fill does: on an AMD EPYC (Zen 3) 32-byte
// stores reached 0.7 of memset at 64 MiB and the string store 1.0, while
// below 16 MiB the stores were as fast or faster (measured).
constexpr u64 k_string_store_bytes = u64{16} << 20;

// The x86-64-v3 versions of the portable fills: 32-byte stores, and the
// string store for large counts.
ZEP_BEGIN_X86_64_V3
template <typename T>
void fill_wide(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  if (u64{n} * sizeof(T) >= k_string_store_bytes) return fill_rep_stos(d, v, n);
  x86_64_v3::fill_vectors<32>(d, v, n);
}
ZEP_END_X86_64_V3

ZEP_PER_PROCESSOR(t_memset8, memset8_gen, V3 ? fill_wide<Byte> : fill_gen<Byte>);
constexpr t_memset8 *memset8_1 = fill_rep_stos<Byte>;
constexpr t_memset8 *memset8_2 = fill_asm_loop<Byte>;
ZEP_PER_PROCESSOR(t_memset16, memset16_gen, V3 ? fill_wide<Word> : fill_gen<Word>);
constexpr t_memset16 *memset16_1 = fill_rep_stos<Word>;
constexpr t_memset16 *memset16_2 = fill_asm_loop<Word>;
ZEP_PER_PROCESSOR(t_memset32, memset32_gen, V3 ? fill_wide<u32> : fill_gen<u32>);
constexpr t_memset32 *memset32_1 = fill_rep_stos<u32>;
constexpr t_memset32 *memset32_2 = fill_asm_loop<u32>;
ZEP_PER_PROCESSOR(t_memset64, memset64_gen, V3 ? fill_wide<u64> : fill_gen<u64>);
constexpr t_memset64 *memset64_1 = fill_rep_stos<u64>;
constexpr t_memset64 *memset64_2 = fill_asm_loop<u64>;

void store_bytes(Byte *p, Byte v, u32 n) {
  for (Byte *const end = p + n; p != end; ++p) *p = v;
}

// Single bytes below 32, then up to 15 head bytes to a 16-byte boundary,
// 16-byte stores, and the remaining tail bytes.
void memset8_sse(Byte *p, Byte v, u32 n) {
  if (n == 0) return;
  if (n <= 31) {
    store_bytes(p, v, n);
    return;
  }
  const u32 mis = static_cast<u32>(reinterpret_cast<uintptr_t>(p) & 15);
  if (mis != 0) {
    const u32 h = 16 - mis;
    store_bytes(p, v, h);
    p += h;
    n -= h;
  }
  const __m128i x = _mm_set1_epi8(static_cast<char>(v));
  for (u32 k = n / 16; k != 0; --k, p += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
  store_bytes(p, v, n % 16);
}

// 8-byte MMX stores; emms leaves the x87 state usable for floating point.
void memset64_mmx(u64 *p, u64 v, u32 n) {
  if (n == 0 || !is_element_aligned<u64>(p)) return;
  size_t c = n;
  asm volatile(
      "movq %[v], %%mm0\n\t"
      "1:\n\t"
      "movq %%mm0, (%[p])\n\t"
      "add $8, %[p]\n\t"
      "dec %[c]\n\t"
      "jnz 1b\n\t"
      "emms"
      : [p] "+r"(p), [c] "+r"(c)
      : [v] "r"(v)
      : "memory", "cc", "mm0", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}
}  // namespace

extern "C" {

t_memset8 *const memset8_f[k_memset8_NF] = {memset8_gen, memset8_1, memset8_2, memset8_sse};
t_memset16 *const memset16_f[k_memset16_NF] = {memset16_gen, memset16_1, memset16_2};
t_memset32 *const memset32_f[k_memset32_NF] = {memset32_gen, memset32_1, memset32_2};
t_memset64 *const memset64_f[k_memset64_NF] = {memset64_gen, memset64_1, memset64_2, memset64_mmx};

t_memset8 *memset8 = Init_memset8;
t_memset16 *memset16 = Init_memset16;
t_memset32 *memset32 = Init_memset32;
t_memset64 *memset64 = Init_memset64;

void Init_memset8(Byte *d, Byte v, u32 n) { fill_family<Byte>::select(d, v, n); }
void Init_memset16(Word *d, Word v, u32 n) { fill_family<Word>::select(d, v, n); }
void Init_memset32(u32 *d, u32 v, u32 n) { fill_family<u32>::select(d, v, n); }
void Init_memset64(u64 *d, u64 v, u32 n) { fill_family<u64>::select(d, v, n); }

}  // extern "C"
