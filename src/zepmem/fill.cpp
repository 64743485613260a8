// SPDX-License-Identifier: MIT
// fill.cpp: the fill families memset8 .. memset64 with their tables, slots
// and timing selectors.
#include <emmintrin.h>

#include "common/multiversion.hpp"
#include "dispatch.hpp"
#include "large_fill.hpp"
#include "portable.hpp"
#include "scan.hpp"
#include "strinsn.hpp"

namespace zep::detail {

// The string store overtakes stores of 32 bytes once a fill outgrows the
// cache those stores land in, which it streams past: on an AMD EPYC of
// family 1Ah (Zen 5, 1 MiB L2) the stores ran at 1.3 times its speed at 3/4
// of the L2 and level at 7/8, and the string store at 1.2 times theirs at
// the L2's size (measured); on an AMD EPYC of family 19h (Zen 3, 512 KiB L2,
// 32 MiB L3) the stores were as fast or faster up to 16 MiB and the string
// store 1.4 times faster at 64 MiB (measured). So from family 1Ah on, the
// core's L2; before it, and on other processors, half the L3 the core
// shares, where the earlier AMD string store began to win; and the measured
// 16 MiB when the processor names no L3.
u64 string_store_bytes_for(const fill_cpu &c) {
  u64 b = k_default_string_store_bytes;
  if (c.vendor == cpu_vendor::amd && c.family >= 0x1A && c.l2_bytes != 0)
    b = c.l2_bytes;
  else if (c.l3_bytes != 0)
    b = c.l3_bytes / 2;
  return b < k_string_store_floor ? k_string_store_floor : b;
}

namespace {

// A deterministic cache parameters leaf (4 on Intel, 8000001Dh on AMD): the
// size of the first cache of the given level that holds data.
u64 cache_of_level(u32 leaf, u32 level) {
  for (u32 i = 0; i < 16; ++i) {
    const cpuid_result r = cpuid(leaf, i);
    const u32 type = r.a & 31;  // 0: no more caches, 2: instructions only
    if (type == 0) break;
    if (type == 2 || ((r.a >> 5) & 7) != level) continue;
    const u64 ways = ((r.b >> 22) & 0x3FF) + 1, parts = ((r.b >> 12) & 0x3FF) + 1;
    const u64 line = (r.b & 0xFFF) + 1, sets = u64{r.c} + 1;
    return ways * parts * line * sets;
  }
  return 0;
}

fill_cpu this_cpu() {
  fill_cpu c{cpu_vendor::other, 0, 0, 0};
  const cpu_words w = read_cpu_words();
  if (is_amd(w)) c.vendor = cpu_vendor::amd;
  if (is_intel(w)) c.vendor = cpu_vendor::intel;
  if (w.max_leaf >= 1) {
    const u32 a = cpuid(1, 0).a, base = (a >> 8) & 15;
    c.family = base == 15 ? base + ((a >> 20) & 0xFF) : base;
  }
  const u32 max_ext = w.max_ext_leaf;
  if (c.vendor == cpu_vendor::intel && w.max_leaf >= 4) {
    c.l2_bytes = cache_of_level(4, 2);
    c.l3_bytes = cache_of_level(4, 3);
  } else if (c.vendor == cpu_vendor::amd && max_ext >= 0x8000001Du) {
    c.l2_bytes = cache_of_level(0x8000001Du, 2);
    c.l3_bytes = cache_of_level(0x8000001Du, 3);
  } else if (c.vendor == cpu_vendor::amd && max_ext >= 0x80000006u) {
    const cpuid_result r = cpuid(0x80000006u, 0);
    c.l2_bytes = u64{r.c >> 16} << 10;  // KiB
    c.l3_bytes = u64{r.d >> 18} << 19;  // 512 KiB units
  }
  return c;
}

// 0 until first asked: CPUID may trap in a virtual machine, and only large
// fills ask.
u64 g_string_store_bytes = 0;

}  // namespace

u64 string_store_bytes() {
  u64 b = __atomic_load_n(&g_string_store_bytes, __ATOMIC_RELAXED);
  if (b == 0) {
    b = string_store_bytes_for(this_cpu());
    __atomic_store_n(&g_string_store_bytes, b, __ATOMIC_RELAXED);
  }
  return b;
}

}  // namespace zep::detail

namespace {
using namespace zep::detail;

// The x86-64-v3 versions of the portable fills: 32-byte stores, and the
// string store for large counts.
ZEP_BEGIN_X86_64_V3
// Out of line, so that the short fills do not pay for the call that asks for
// the hand-off.
template <typename T>
[[gnu::noinline, gnu::cold]] void fill_large(T *d, T v, u32 n) {
  if (!is_element_aligned<T>(d)) return;
  if (u64{n} * sizeof(T) >= string_store_bytes()) return fill_rep_stos(d, v, n);
  x86_64_v3::fill_vectors<32>(d, v, n);
}

template <typename T>
void fill_wide(T *d, T v, u32 n) {
  if (__builtin_expect(u64{n} * sizeof(T) >= k_string_store_floor, 0)) return fill_large(d, v, n);
  if (n == 0 || !is_element_aligned<T>(d)) return;
  // Held in a register: GCC would otherwise build a 64-bit value's vector
  // from a copy on a realigned stack, a frame every short fill pays for.
  asm("" : "+r"(v));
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

// Accepts n = 0 and then writes nothing, so the tail call below needs no test of its own.
void store_bytes(Byte *p, Byte v, u32 n) {
  for (Byte *const end = p + n; p != end; ++p) *p = v;
}

// Single bytes below 32, then up to 15 head bytes to a 16-byte boundary,
// 16-byte stores, and the remaining tail bytes.
void memset8_sse(Byte *p, Byte v, u32 n) {
  if (n == 0) return;
  // From 32 bytes up, a head of at most 15 leaves at least 17, so n -= h cannot wrap.
  if (n <= 31) {
    store_bytes(p, v, n);
    return;
  }
  // For example, an address ending in hex 5 with n = 40 gives mis 5 and h 11; the 29 bytes left
  // take one 16-byte store and 13 tail bytes.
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
  // The loop below decrements before it tests, so a count of 0 would wrap and run on; a misaligned
  // array is left unwritten.
  if (n == 0 || !is_element_aligned<u64>(p)) return;
  size_t c = n;
  // The MMX registers share storage with the x87 stack, hence the st clobbers. dec must follow
  // add, since both set the flag jnz reads.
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

// A function's address is a constant initialiser, so the slot is callable before any constructor
// runs.
t_memset8 *memset8 = Init_memset8;
t_memset16 *memset16 = Init_memset16;
t_memset32 *memset32 = Init_memset32;
t_memset64 *memset64 = Init_memset64;

// Each selector has its fills' signature, so a call through a slot still holding it passes its
// arguments on to select.
void Init_memset8(Byte *d, Byte v, u32 n) { fill_family<Byte>::select(d, v, n); }
void Init_memset16(Word *d, Word v, u32 n) { fill_family<Word>::select(d, v, n); }
void Init_memset32(u32 *d, u32 v, u32 n) { fill_family<u32>::select(d, v, n); }
void Init_memset64(u64 *d, u64 v, u32 n) { fill_family<u64>::select(d, v, n); }

}  // extern "C"
