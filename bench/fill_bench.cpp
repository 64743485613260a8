// SPDX-License-Identifier: MIT
// fill_bench.cpp: the fill families beside memset, which stores the same
// bytes (the value 0x01 in every byte), over every size and over
// k_large_fill_bytes.
#include "bench.h"

namespace {
using namespace zep::bench;

// Parallel to memset8_f: entry i here labels table entry i. fill_family deduces one N from both
// arrays, so a differing count fails to compile, but a wrong order would silently mislabel
// figures.
const char *const k_memset8_names[] = {"memset8_gen", "memset8_1", "memset8_2", "memset8_sse"};
const char *const k_memset16_names[] = {"memset16_gen", "memset16_1", "memset16_2"};
const char *const k_memset32_names[] = {"memset32_gen", "memset32_1", "memset32_2"};
const char *const k_memset64_names[] = {"memset64_gen", "memset64_1", "memset64_2", "memset64_mmx"};

template <typename T, typename Fn, size_t N>
void fill_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                 Fn **slot) {
  // A constant, so the lambdas read it without capturing it.
  constexpr T v = replicate<T>(0x01);
  // Binds one fill function into the (state, bytes) callable that add expects.
  auto run = [](Fn *f) {
    return [f](benchmark::State &st, size_t bytes) {
      T *p = reinterpret_cast<T *>(buffer_for(bytes));
      // Elements, not bytes: 64 bytes of u64 give n = 8, and the largest case, 67108864 single
      // bytes, still fits u32.
      const u32 n = static_cast<u32>(bytes / sizeof(T));
      for (auto _ : st) {
        f(p, v, n);
        benchmark::ClobberMemory();
      }
      return bytes;
    };
  };
  for (size_t i = 0; i < N; ++i) {
    add(family + "/" + names[i] + "/fill", run(table[i]))->Arg(k_large_fill_bytes);
    if (Fn *v3 = v3_version_of(table[i]))
      add(family + "/" + names[i] + "_v3/fill", run(v3))->Arg(k_large_fill_bytes);
  }
  add(family + "/memset/fill", [](benchmark::State &st, size_t bytes) {
    Byte *p = buffer_for(bytes);
    for (auto _ : st) {
      memset(p, 0x01, bytes);
      // Without this the compiler could drop a memset whose bytes nothing reads.
      benchmark::ClobberMemory();
    }
    return bytes;
  })->Arg(k_large_fill_bytes);
  (*slot)(buffer_as<T>(), 0, 1);  // the first call selects
  // Must follow the call above: choice_label compares *slot with the table now, while registering.
  // The lambda reads *slot again when the benchmark runs.
  add(
      family + "/slot/fill",
      [slot, run](benchmark::State &st, size_t bytes) { return run(*slot)(st, bytes); },
      choice_label(*slot, table, names))
      ->Arg(k_large_fill_bytes);
}

// Initialising this constant runs the registrations during static initialisation; its value
// carries nothing.
const int registered = [] {
  fill_family<Byte>("memset8", memset8_f, k_memset8_names, &memset8);
  fill_family<Word>("memset16", memset16_f, k_memset16_names, &memset16);
  fill_family<u32>("memset32", memset32_f, k_memset32_names, &memset32);
  fill_family<u64>("memset64", memset64_f, k_memset64_names, &memset64);
  return 0;
}();
}  // namespace
