// SPDX-License-Identifier: MIT
// checksum.cpp: the word checksum family ChkSum32 (32-bit wrap-around sum of
// 32-bit words plus a start value) with its table, slot and timing selector.
#include <emmintrin.h>

#include "common/multiversion.hpp"
#include "dispatch.hpp"
#include "portable.hpp"
#include "scan.hpp"

namespace {
using namespace zep::detail;

// The x86-64-v3 version: the same shape in 32-byte blocks. The x86-64-v4
// version: in 64-byte blocks, with masked loads for the head and tail, from
// the size where that is faster (1 KiB: 1.4 times the 32-byte form; 256 B:
// 0.85, AMD Zen 5); below it, a jump to the x86-64-v3 version's code out of
// line, which ran faster there than the same source compiled for x86-64-v4.
constexpr u32 k_v4_sum_words = 256;
ZEP_BEGIN_X86_64_V3
[[gnu::noinline, gnu::aligned(64)]] u32 sum_words_v3(const void *data, u32 n, u32 s) {
  return x86_64_v3::sum_words<32>(data, n, s);
}
ZEP_END_X86_64_V3
ZEP_BEGIN_X86_64_V4
u32 sum_words_v4(const void *data, u32 n, u32 s) {
  if (n < k_v4_sum_words) return sum_words_v3(data, n, s);
  return x86_64_v4::sum_words<64>(data, n, s);
}
ZEP_END_X86_64_V4
ZEP_PER_PROCESSOR(t_ChkSum32, ChkSum32_gen,
                  V4   ? sum_words_v4
                  : V3 ? x86_64_v3::sum_words<32>
                       : checksum_gen);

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

// The shape of sum_words in 16-byte blocks.
constexpr t_ChkSum32 *ChkSum32_sse = sum_words<16>;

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
