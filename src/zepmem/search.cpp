// SPDX-License-Identifier: MIT
// search.cpp: the value searches memsearch8 .. memsearch64, all positions of
// a byte (memsearch8a), the lengths memlen8 .. memlen64 and the bounded
// substring search StrnStr, with their tables, slots and selectors.
#include <string.h>
#include <wchar.h>

#include "common/multiversion.hpp"
#include "dispatch.hpp"
#include "portable.hpp"
#include "scan.hpp"
#include "strinsn.hpp"

// The C library's routines this file calls, reached through their GOT
// entries rather than PLT stubs: a short search or length is little more
// than this one call. The names are the C library's own symbols.
#if defined(__clang__)
#define ZEP_NOPLT
#else
#define ZEP_NOPLT __attribute__((noplt))
#endif
extern "C" {
void *zep_libc_memchr(const void *, int, size_t) __asm__("memchr") ZEP_NOPLT;
// The lengths are declared with the 32-bit result the lengths give: the
// C library returns them in the full register, whose low half is what a u32
// result is, so the entries can jump to them rather than call and return.
u32 zep_libc_strlen(const char *) __asm__("strlen") ZEP_NOPLT;
u32 zep_libc_wcslen(const wchar_t *) __asm__("wcslen") ZEP_NOPLT;
}

namespace {
using namespace zep::detail;

// ---- value search ----------------------------------------------------------

// The x86-64-v3 and x86-64-v4 versions: the wide scan at the version's
// width (shapes.hpp), short arrays in masked loads on x86-64-v4.
// Each entry's versions, lowest level last.
template <typename T, bool V3, bool V4, auto *Baseline>
constexpr auto *value_version = V4   ? x86_64_v4::value_search_at_width<T>
                                : V3 ? x86_64_v3::value_search_at_width<T>
                                     : Baseline;

ZEP_PER_PROCESSOR(t_memsearch8, membyte_gen, value_version<Byte, V3, V4, search_gen<Byte>>);
constexpr t_memsearch8 *membyte_1 = search_repne_scas<Byte>;
constexpr t_memsearch8 *membyte_2 = search_asm_loop<Byte>;
ZEP_PER_PROCESSOR(t_memsearch16, memshort_gen, value_version<Word, V3, V4, search_gen<Word>>);
constexpr t_memsearch16 *memshort_1 = search_repne_scas<Word>;
constexpr t_memsearch16 *memshort_2 = search_asm_loop<Word>;
ZEP_PER_PROCESSOR(t_memsearch32, memint_gen, value_version<u32, V3, V4, search_gen<u32>>);
constexpr t_memsearch32 *memint_1 = search_repne_scas<u32>;
constexpr t_memsearch32 *memint_2 = search_asm_loop<u32>;
// The baseline reads 64-bit elements as 32-bit halves in the block shape.
ZEP_PER_PROCESSOR(t_memsearch64, memlong_gen,
                  value_version<u64, V3, V4, search_blocks<u64, false>>);

// The scalar routines of the SSE2 searches, as objects the scan inlines:
// the C library's byte search, and the portable loops.
constexpr auto memchr_bytes = [](const Byte *p, Byte v, u32 n) {
  return static_cast<const Byte *>(zep_libc_memchr(p, v, n));
};
template <typename T>
constexpr auto plain_search =
    [](const T *p, T v, u32 n) -> const T * { return search_gen(p, v, n); };

// Blocks compared for equality with the broadcast value; the scalar parts
// (short input, head, tail) go to `scalar`.
template <typename T, typename Scalar>
T *value_search_sse(const T *p, T v, u32 n, Scalar scalar) {
  const T *r = scan_sse<T, 32 / sizeof(T)>(
      p, n, [v] { return equal_lanes<T>::of(v); },
      [v, scalar](const T *q, u32 k) -> const T * { return scalar(q, v, k); });
  return const_cast<T *>(r);
}

// The hot loop of a long search runs a tenth faster or slower at 32 KiB with
// where it falls in the code (fetch windows); starting each entry on a
// 64-byte boundary fixes its place.
[[gnu::aligned(64)]] Byte *membyte_sse(const Byte *p, Byte v, u32 n) {
  return value_search_sse(p, v, n, memchr_bytes);
}
[[gnu::aligned(64)]] Word *memshort_sse(const Word *p, Word v, u32 n) {
  return value_search_sse(p, v, n, plain_search<Word>);
}
[[gnu::aligned(64)]] u32 *memint_sse(const u32 *p, u32 v, u32 n) {
  return value_search_sse(p, v, n, plain_search<u32>);
}

// ---- all positions of a byte -------------------------------------------------

u32 positions_gen(u32 *pos, const Byte *data, Byte v, u32 n) {
  if (n == 0 || pos == nullptr || data == nullptr) return 0;
  u32 found = 0;
  for (u32 k = 0; k < n; ++k)
    if (data[k] == v) pos[found++] = k;
  return found;
}

// The same scan as the value search, but every part reports all its matches
// and never stops it: the scalar parts through positions_gen (offsets
// rebased onto data), the blocks bit by bit from the lowest.
u32 memsearch8a_sse(u32 *pos, const Byte *data, Byte v, u32 n) {
  if (n == 0 || pos == nullptr || data == nullptr) return 0;
  u32 found = 0;
  scan_sse<Byte, 32>(
      data, n, [v] { return equal_lanes<Byte>::of(v); },
      [&](const Byte *q, u32 k) -> const Byte * {
        const u32 base = static_cast<u32>(q - data);
        const u32 m = positions_gen(pos + found, q, v, k);
        for (u32 j = 0; j < m; ++j) pos[found + j] += base;
        found += m;
        return nullptr;
      },
      [&](const Byte *block, u64 mask) -> const Byte * {
        const u32 base = static_cast<u32>(block - data);
        for (; mask != 0; mask &= mask - 1)
          pos[found++] = base + static_cast<u32>(__builtin_ctzll(mask));
        return nullptr;
      });
  return found;
}

// The x86-64-v3 version: the wide scan, whose parts report the same way (its
// overlapping loads' bytes seen twice are cleared from their masks). The
// parts are written again rather than shared with the SSE2 entry, whose code
// a shared form changed and slowed at 256 bytes (measured).
ZEP_BEGIN_X86_64_V3
u32 positions_wide(u32 *pos, const Byte *data, Byte v, u32 n) {
  if (n == 0 || pos == nullptr || data == nullptr) return 0;
  u32 found = 0;
  auto each = [&](const Byte *block, u64 mask) -> const Byte * {
    for (const u32 base = static_cast<u32>(block - data); mask != 0; mask &= mask - 1)
      pos[found++] = base + static_cast<u32>(__builtin_ctzll(mask));
    return nullptr;
  };
  x86_64_v3::scan_wide<Byte, 32, k_wide_step_blocks>(
      data, n, [v] { return x86_64_v3::equal_lanes<Byte, 32>::of(v); },
      [&](const Byte *q, u32 k) -> const Byte * {
        // Only a short array across a page gets here, and it is the whole array.
        found = positions_gen(pos, q, v, k);
        return nullptr;
      },
      x86_64_v3::collecting<decltype(each)>{each});
  return found;
}
ZEP_END_X86_64_V3

// No x86-64-v4 version: over 64-byte blocks it ran at 0.7 to 0.9 of this one
// where one byte in a hundred matches (AMD Zen 5): the hits, not the loads,
// bound it.
ZEP_PER_PROCESSOR(t_memsearch8a, memsearch8a_gen, V3 ? positions_wide : positions_gen);

// The caller's position array is passed through: nothing matches in the
// cleared block, so nothing is written into it.
constexpr auto bench_positions = [](t_memsearch8a *entry, void *scratch, u32 *pos, const Byte *,
                                    Byte, u32) {
  keep(entry(pos, static_cast<const Byte *>(scratch), 1, k_scratch_bytes));
};

// ---- lengths ---------------------------------------------------------------

u32 memlen8_gen(const Byte *s) { return zep_libc_strlen(reinterpret_cast<const char *>(s)); }
// The 16- and 64-bit lengths in aligned blocks of the processor's width.
template <typename T>
u32 length_sse(const T *s) {
  return length_vectors<T, 16>(s);
}
template <typename T, bool V3, bool V4>
constexpr auto *length_version = V4   ? x86_64_v4::length_at_width<T>
                                 : V3 ? x86_64_v3::length_at_width<T>
                                      : length_sse<T>;
ZEP_PER_PROCESSOR(t_memlen16, memlen16_gen, length_version<Word, V3, V4>);
// wchar_t has 32 bits here, so the C library's wide-string length counts the
// same elements. It scans aligned blocks of them, so a string that breaks
// the alignment rule is counted by the plain loop.
static_assert(sizeof(wchar_t) == sizeof(u32));
u32 memlen32_gen(const u32 *s) {
  if (!is_element_aligned<u32>(s)) return length_gen(s);
  return zep_libc_wcslen(reinterpret_cast<const wchar_t *>(s));
}
ZEP_PER_PROCESSOR(t_memlen64, memlen64_gen, length_version<u64, V3, V4>);

// ---- bounded substring search ------------------------------------------------

// Candidates are found by their first byte through the memsearch8 slot;
// every byte read lies within hay[0 .. n-1]. An empty needle matches at the
// start of a non-empty bound.
char *strnstr_gen(const char *hay, const char *needle, u32 n) {
  if (n == 0 || hay == nullptr || needle == nullptr) return nullptr;
  const size_t len = strlen(needle);
  if (len == 0) return const_cast<char *>(hay);
  if (len > n) return nullptr;
  const Byte *s = reinterpret_cast<const Byte *>(hay);
  const Byte *const nb = reinterpret_cast<const Byte *>(needle);
  u32 r = n - static_cast<u32>(len) + 1;  // candidate start positions left
  for (;;) {
    const Byte *p = load_slot(memsearch8)(s, nb[0], r);
    if (p == nullptr) return nullptr;
    size_t k = 1;
    while (k < len && p[k] == nb[k]) ++k;
    if (k == len) return reinterpret_cast<char *>(const_cast<Byte *>(p));
    r -= static_cast<u32>(p - s) + 1;
    if (r == 0) return nullptr;
    s = p + 1;
  }
}

}  // namespace

extern "C" {

t_memsearch8 *const memsearch8_f[k_memsearch8_NF] = {membyte_gen, membyte_1, membyte_2,
                                                     membyte_sse};
t_memsearch16 *const memsearch16_f[k_memsearch16_NF] = {memshort_gen, memshort_1, memshort_2,
                                                        memshort_sse};
t_memsearch32 *const memsearch32_f[k_memsearch32_NF] = {memint_gen, memint_1, memint_2, memint_sse};
t_memsearch64 *const memsearch64_f[k_memsearch64_NF] = {memlong_gen};
t_memsearch8a *const memsearch8a_f[k_memsearch8a_NF] = {memsearch8a_gen, memsearch8a_sse};
t_memlen8 *const memlen8_f[k_memlen8_NF] = {memlen8_gen};
t_memlen16 *const memlen16_f[k_memlen16_NF] = {memlen16_gen};
t_memlen32 *const memlen32_f[k_memlen32_NF] = {memlen32_gen};
t_memlen64 *const memlen64_f[k_memlen64_NF] = {memlen64_gen};
t_StrnStr *const StrnStr_f[k_StrnStr_NF] = {strnstr_gen};

t_memsearch8 *memsearch8 = Init_memsearch8;
t_memsearch16 *memsearch16 = Init_memsearch16;
t_memsearch32 *memsearch32 = Init_memsearch32;
t_memsearch64 *memsearch64 = Init_memsearch64;
t_memsearch8a *memsearch8a = Init_memsearch8a;
t_memlen8 *memlen8 = Init_memlen8;
t_memlen16 *memlen16 = Init_memlen16;
t_memlen32 *memlen32 = Init_memlen32;
t_memlen64 *memlen64 = Init_memlen64;
t_StrnStr *StrnStr = Init_StrnStr;

Byte *Init_memsearch8(const Byte *d, Byte v, u32 n) { return search_family<Byte>::select(d, v, n); }
Word *Init_memsearch16(const Word *d, Word v, u32 n) {
  return search_family<Word>::select(d, v, n);
}
u32 *Init_memsearch32(const u32 *d, u32 v, u32 n) { return search_family<u32>::select(d, v, n); }
u64 *Init_memsearch64(const u64 *d, u64 v, u32 n) { return search_family<u64>::select(d, v, n); }
u32 Init_memsearch8a(u32 *pos, const Byte *d, Byte v, u32 n) {
  return select_by_timing<memsearch8a, memsearch8a_f, bench_positions>(pos, d, v, n);
}
u32 Init_memlen8(const Byte *s) { return select_first_entry<memlen8, memlen8_f>(s); }
u32 Init_memlen16(const Word *s) { return select_first_entry<memlen16, memlen16_f>(s); }
u32 Init_memlen32(const u32 *s) { return select_first_entry<memlen32, memlen32_f>(s); }
u32 Init_memlen64(const u64 *s) { return select_first_entry<memlen64, memlen64_f>(s); }
char *Init_StrnStr(const char *hay, const char *needle, u32 n) {
  return select_first_entry<StrnStr, StrnStr_f>(hay, needle, n);
}

}  // extern "C"
