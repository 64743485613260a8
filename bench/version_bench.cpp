// SPDX-License-Identifier: MIT
// version_bench.cpp: which version of the portable entries this process runs,
// "x86-64-v4", "x86-64-v3" or "x86-64 baseline", so that every figure can be
// read with it: in the run's context ("zep_portable_version") and as the
// label and counters (x86_64_v3, x86_64_v4 = 1 or 0) of the benchmark
// "processor/version". The library's resolver picks its versions by the
// same test.
#include "../src/common/multiversion.hpp"
#include "bench.h"

namespace {

const bool k_v3 = zep::detail::processor_is_x86_64_v3();
const bool k_v4 = zep::detail::processor_is_x86_64_v4();
const char *const k_version = k_v4 ? "x86-64-v4" : k_v3 ? "x86-64-v3" : "x86-64 baseline";

const int registered = [] {
  benchmark::AddCustomContext("zep_portable_version", k_version);
  benchmark::RegisterBenchmark("processor/version", [](benchmark::State &st) {
    for (auto _ : st) benchmark::DoNotOptimize(k_v3);
    st.SetLabel(k_version);
    st.counters["x86_64_v3"] = k_v3 ? 1 : 0;
    st.counters["x86_64_v4"] = k_v4 ? 1 : 0;
  });
  return 0;
}();

}  // namespace
