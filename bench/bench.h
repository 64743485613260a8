// SPDX-License-Identifier: MIT
// bench.h: what every benchmark file shares: the sizes, one large buffer,
// the background and hit values, and the registration of a benchmark over
// every size under a name "family/implementation/case".
#pragma once

#include <benchmark/benchmark.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "../src/common/multiversion.hpp"
#include "zepmem.h"

// The records of the library's processor-versioned entries (multiversion.hpp).
extern "C" {
[[gnu::visibility("hidden")]] extern const zep::detail::entry_versions<void()>
    __start_zep_versions[];
[[gnu::visibility("hidden")]] extern const zep::detail::entry_versions<void()>
    __stop_zep_versions[];
}

namespace zep::bench {

// Sizes in bytes of every benchmark.
inline constexpr long k_sizes[] = {16, 64, 256, 1024, 4096, 32768, 1L << 20};
inline constexpr size_t k_max_bytes = size_t{1} << 20;
// The fills also run over this many bytes, far beyond the last-level cache,
// where a store's cost is the memory's.
inline constexpr long k_large_fill_bytes = 64L << 20;

// One 64-byte aligned block of k_max_bytes + 64 bytes, shared by all
// benchmarks (each sets up what it reads before timing).
Byte *buffer();
template <typename T>
T *buffer_as() {
  return reinterpret_cast<T *>(buffer());
}
// Room for k_max_bytes offsets (memsearch8a).
u32 *positions();
// buffer() up to k_max_bytes; beyond, one 64-byte aligned block of
// k_large_fill_bytes, allocated and touched on the first such call, so that
// no timed loop takes its page faults.
Byte *buffer_for(size_t bytes);

// Every byte of the background lies in 1 .. 61: never 0 (a length runs to
// the end) and never a byte of the hit value, so no element matches.
inline constexpr Byte k_hit_byte = 0xA5;
void fill_background(Byte *p, size_t bytes);

// b in every byte of T.
template <typename T>
constexpr T replicate(Byte b) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | b);
  return v;
}
template <typename T>
constexpr T hit_value() {
  return replicate<T>(k_hit_byte);
}

// Registers run(state, bytes) as "name/<bytes>" over the sizes the caller
// then gives with Arg. run sets up its data, runs the timed loop and returns
// the bytes it examines per iteration, which become the reported bytes per
// second. A label is shown beside each figure.
template <typename Run>
benchmark::internal::Benchmark *add_sized(const std::string &name, Run run,
                                          const std::string &label = {}) {
  return benchmark::RegisterBenchmark(name.c_str(), [run, label](benchmark::State &st) {
    const size_t bytes = static_cast<size_t>(st.range(0));
    const size_t per_iteration = run(st, bytes);
    st.SetBytesProcessed(static_cast<int64_t>(per_iteration) * st.iterations());
    if (!label.empty()) st.SetLabel(label);
  });
}

// add_sized over every size of k_sizes; the caller may add more.
template <typename Run>
benchmark::internal::Benchmark *add(const std::string &name, Run run,
                                    const std::string &label = {}) {
  auto *b = add_sized(name, run, label);
  for (long s : k_sizes) b->Arg(s);
  return b;
}

// "chose <entry>": the entry a timing selector stored in its slot on the
// first call (already made), for the label of the slot's benchmark.
template <typename Fn, size_t N>
std::string choice_label(Fn *slot, Fn *const (&table)[N], const char *const (&names)[N]) {
  const auto *e = std::find(std::begin(table), std::end(table), slot);
  return std::string("chose ") + (e == std::end(table) ? "?" : names[e - std::begin(table)]);
}

// The x86-64-v3 version of a table entry whose resolver chose a version of a
// higher level of its own here (x86-64-v4), or null: benchmarked as
// "<entry>_v3" beside the entry, so that each x86-64-v4 version is measured
// against the one it replaces.
template <typename Fn>
Fn *v3_version_of(Fn *entry) {
  using zep::detail::level_x86_64_v3;
  for (const auto *r = __start_zep_versions; r != __stop_zep_versions; ++r)
    if (reinterpret_cast<Fn *>(r->entry) == entry)
      return r->version[level_x86_64_v3] != r->entry && zep::detail::processor_is_x86_64_v4()
                 ? reinterpret_cast<Fn *>(r->version[level_x86_64_v3])
                 : nullptr;
  return nullptr;
}

// Runs f() in the timed loop, keeping its result.
template <typename F>
void timed(benchmark::State &st, F f) {
  for (auto _ : st) {
    benchmark::DoNotOptimize(f());
    benchmark::ClobberMemory();
  }
}

// The two cases of a first-match search over elements of T: "absent" (no
// element matches, the whole array is scanned) and "middle" (hit planted at
// element n/2, half of it is scanned). find(p, n) runs one search.
template <typename T, typename Find>
void add_first_match(const std::string &prefix, Find find, T hit, const std::string &label = {}) {
  add(
      prefix + "/absent",
      [find](benchmark::State &st, size_t bytes) {
        fill_background(buffer(), bytes);
        T *p = buffer_as<T>();
        const u32 n = static_cast<u32>(bytes / sizeof(T));
        timed(st, [&] { return find(p, n); });
        return bytes;
      },
      label);
  add(
      prefix + "/middle",
      [find, hit](benchmark::State &st, size_t bytes) {
        fill_background(buffer(), bytes);
        T *p = buffer_as<T>();
        const u32 n = static_cast<u32>(bytes / sizeof(T));
        p[n / 2] = hit;
        timed(st, [&] { return find(p, n); });
        return (n / 2 + 1) * sizeof(T);
      },
      label);
}

// A first-match family: every table entry, the slot (after its first call,
// made here) and the peers: memchr over the same bytes (for an absent byte it
// scans exactly as far) and a standard algorithm doing the same search.
// call(f, p, n) calls one entry; std_peer(p, n) is the standard algorithm.
template <typename T, typename Fn, size_t N, typename Call, typename Peer>
void add_search_family(const std::string &family, Fn *const (&table)[N],
                       const char *const (&names)[N], Fn **slot, Call call,
                       const std::string &std_name, Peer std_peer, T hit) {
  for (size_t i = 0; i < N; ++i) {
    add_first_match<T>(
        family + "/" + names[i], [f = table[i], call](const T *p, u32 n) { return call(f, p, n); },
        hit);
    if (Fn *v3 = v3_version_of(table[i]))
      add_first_match<T>(
          family + "/" + names[i] + "_v3", [v3, call](const T *p, u32 n) { return call(v3, p, n); },
          hit);
  }
  fill_background(buffer(), 64);
  call(*slot, buffer_as<T>(), 1);
  add_first_match<T>(
      family + "/slot", [slot, call](const T *p, u32 n) { return call(*slot, p, n); }, hit,
      choice_label(*slot, table, names));
  add_first_match<T>(
      family + "/memchr",
      [](const T *p, u32 n) { return memchr(p, k_hit_byte, size_t{n} * sizeof(T)); }, hit);
  add_first_match<T>(family + "/" + std_name, std_peer, hit);
}

}  // namespace zep::bench
