// SPDX-License-Identifier: MIT
// load_bench.cpp: the load limit, the ceiling of any scan that reads every
// byte once: a plain loop of vector loads over 32 KiB resident in the
// first-level cache, in every vector width the processor has, as
// "load/vec16/read/32768" (SSE2), "load/vec32/..." (AVX2) and
// "load/vec64/..." (AVX-512F), each labelled with its loads.
#include "bench.h"

namespace {
using namespace zep::bench;

using vec16 = long long __attribute__((vector_size(16)));
using vec32 = long long __attribute__((vector_size(32)));
using vec64 = long long __attribute__((vector_size(64)));

// Eight loads a step into four accumulators, so that the loads bound the
// loop and not the chains of ORs; the result depends on every byte. Inlined
// into each width's function, which carries the instruction set it needs.
template <typename V>
[[gnu::always_inline]] inline u64 read_all(const Byte *p, size_t bytes) {
  const V *v = reinterpret_cast<const V *>(p);
  const size_t n = bytes / sizeof(V);
  V a = {}, b = {}, c = {}, d = {};
  for (size_t i = 0; i + 8 <= n; i += 8) {
    a |= v[i] | v[i + 4];
    b |= v[i + 1] | v[i + 5];
    c |= v[i + 2] | v[i + 6];
    d |= v[i + 3] | v[i + 7];
  }
  const V all = (a | b) | (c | d);
  u64 r = 0;
  for (size_t k = 0; k < sizeof(V) / sizeof(u64); ++k) r |= static_cast<u64>(all[k]);
  return r;
}

[[gnu::noinline]] u64 read16(const Byte *p, size_t bytes) { return read_all<vec16>(p, bytes); }
[[gnu::noinline, gnu::target("avx2")]] u64 read32(const Byte *p, size_t bytes) {
  return read_all<vec32>(p, bytes);
}
[[gnu::noinline, gnu::target("avx512f")]] u64 read64(const Byte *p, size_t bytes) {
  return read_all<vec64>(p, bytes);
}

void add_load(const char *name, u64 (*read)(const Byte *, size_t), const char *label) {
  add_sized(
      name,
      [read](benchmark::State &st, size_t bytes) {
        fill_background(buffer(), bytes);
        const Byte *p = buffer();
        timed(st, [&] { return read(p, bytes); });
        return bytes;
      },
      label)
      ->Arg(32768);
}

const int registered = [] {
  __builtin_cpu_init();  // this runs before main, perhaps before libgcc's own
  add_load("load/vec16/read", read16, "16-byte SSE2 loads");
  if (__builtin_cpu_supports("avx2")) add_load("load/vec32/read", read32, "32-byte AVX2 loads");
  if (__builtin_cpu_supports("avx512f"))
    add_load("load/vec64/read", read64, "64-byte AVX-512F loads");
  return 0;
}();

}  // namespace
