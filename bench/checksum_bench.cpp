// SPDX-License-Identifier: MIT
// checksum_bench.cpp: the word checksum beside the summing loop a user would
// write instead.
#include "bench.h"

namespace {
using namespace zep::bench;

const char *const k_ChkSum32_names[] = {"ChkSum32_gen", "ChkSum32_1", "ChkSum32_sse"};

// The plain loop, kept out of line so it is measured as compiled (-O3), not
// folded into the benchmark.
[[gnu::noinline]] u32 sum_loop(const u32 *p, u32 n, u32 s) {
  for (u32 k = 0; k < n; ++k) s += p[k];
  return s;
}

template <typename Sum>
void add_sum(const std::string &name, Sum sum, const std::string &label = {}) {
  add(
      name + "/sum",
      [sum](benchmark::State &st, size_t bytes) {
        fill_background(buffer(), bytes);
        const u32 *p = buffer_as<u32>();
        timed(st, [&] { return sum(p, static_cast<u32>(bytes / 4), 0u); });
        return bytes;
      },
      label);
}

const int registered = [] {
  for (size_t i = 0; i < k_ChkSum32_NF; ++i) {
    add_sum(std::string("ChkSum32/") + k_ChkSum32_names[i], ChkSum32_f[i]);
    if (t_ChkSum32 *v3 = v3_version_of(ChkSum32_f[i]))
      add_sum(std::string("ChkSum32/") + k_ChkSum32_names[i] + "_v3", v3);
  }
  ChkSum32(buffer(), 1, 0);
  add_sum(
      "ChkSum32/slot", [](const u32 *p, u32 n, u32 s) { return ChkSum32(p, n, s); },
      choice_label(ChkSum32, ChkSum32_f, k_ChkSum32_names));
  add_sum("ChkSum32/sum_loop", sum_loop);
  return 0;
}();
}  // namespace
