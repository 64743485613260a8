// SPDX-License-Identifier: MIT
// The processor test that picks the version of the portable entries, against
// the compiler runtime's own reading of CPUID: a wrong leaf, bit or register
// would give the x86-64-v3 version to a processor without it, or keep it from
// one that has it. Under an emulated processor without AVX both say no.
#include <gtest/gtest.h>

#include "zepmem/multiversion.hpp"

namespace {

TEST(ProcessorVersion, AgreesWithTheCompilerRuntime) {
  __builtin_cpu_init();
  bool v3 = __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3") &&
            __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
            __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx") &&
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
#if !defined(__clang__)  // clang 14's runtime does not name these two
  v3 = v3 && __builtin_cpu_supports("f16c") && __builtin_cpu_supports("movbe");
#endif
  EXPECT_EQ(zep::detail::processor_is_x86_64_v3(), v3);
}

}  // namespace
