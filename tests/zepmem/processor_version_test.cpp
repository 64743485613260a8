// SPDX-License-Identifier: MIT
// The processor check that picks the version of the portable entries, and the
// versions themselves. The check is a function of the CPUID and XGETBV words:
// each feature x86-64-v3 needs, removed alone, must keep a processor on the
// baseline, and each one x86-64-v4 adds on x86-64-v3 (the bits are written
// here from the processor manuals, so that a wrong constant in the library
// is caught); Intel processors without AVX-VNNI stay on x86-64-v3; and the
// real words must agree with the compiler runtime's own reading. Every entry's resolver must have
// chosen its version of the level the check gives. Under an emulated
// processor without AVX all of this says baseline; under an emulated AVX2
// one, x86-64-v3.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>
#include <string>

#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::detail::cpu_words;
using zep::detail::k_levels;
using zep::detail::level_baseline;
using zep::detail::level_of;
using zep::detail::level_x86_64_v3;
using zep::detail::level_x86_64_v4;
using zep::detail::processor_level_now;
using zep::test::level_name;

// The vendor names as CPUID leaf 0 gives them in EBX, EDX, ECX.
struct Vendor {
  u32 b, d, c;
};
constexpr Vendor k_amd = {0x68747541u, 0x69746e65u, 0x444d4163u};    // "Auth" "enti" "cAMD"
constexpr Vendor k_intel = {0x756e6547u, 0x49656e69u, 0x6c65746eu};  // "Genu" "ineI" "ntel"

// Every bit the x86-64-v3 check requires, and nothing else, on an AMD
// processor.
constexpr cpu_words k_v3_words = {
    .max_leaf = 7,
    .vendor_b = k_amd.b,
    .vendor_d = k_amd.d,
    .vendor_c = k_amd.c,
    .max_ext_leaf = 0x80000001u,
    // CPUID leaf 1, ECX: SSE3 0, SSSE3 9, FMA 12, CMPXCHG16B 13, SSE4.1 19,
    // SSE4.2 20, MOVBE 22, POPCNT 23, XSAVE 26, OSXSAVE 27, AVX 28, F16C 29.
    .leaf1_c = 1u << 0 | 1u << 9 | 1u << 12 | 1u << 13 | 1u << 19 | 1u << 20 | 1u << 22 | 1u << 23 |
               1u << 26 | 1u << 27 | 1u << 28 | 1u << 29,
    // CPUID leaf 7 subleaf 0, EBX: BMI1 3, AVX2 5, BMI2 8.
    .leaf7_b = 1u << 3 | 1u << 5 | 1u << 8,
    .leaf7_1_a = 0,
    // CPUID leaf 0x80000001, ECX: LAHF/SAHF in 64-bit mode 0, LZCNT 5.
    .ext1_c = 1u << 0 | 1u << 5,
    // XCR0: SSE (XMM) state 1, AVX (upper YMM) state 2.
    .xcr0 = 1u << 1 | 1u << 2,
};

// And what x86-64-v4 adds: CPUID leaf 7 subleaf 0, EBX: AVX512F 16,
// AVX512DQ 17, AVX512CD 28, AVX512BW 30, AVX512VL 31; XCR0: opmask state 5,
// ZMM0-15 upper halves 6, ZMM16-31 7.
constexpr cpu_words k_v4_words = [] {
  cpu_words w = k_v3_words;
  w.leaf7_b |= 1u << 16 | 1u << 17 | 1u << 28 | 1u << 30 | 1u << 31;
  w.xcr0 |= 1u << 5 | 1u << 6 | 1u << 7;
  return w;
}();
constexpr u32 k_avx_vnni = 1u << 4;  // CPUID leaf 7 subleaf 1, EAX

struct RequiredBit {
  const char *feature;
  u32 cpu_words::*word;
  unsigned bit;
};

constexpr RequiredBit k_required[] = {
    {"SSE3", &cpu_words::leaf1_c, 0},        {"SSSE3", &cpu_words::leaf1_c, 9},
    {"FMA", &cpu_words::leaf1_c, 12},        {"CMPXCHG16B", &cpu_words::leaf1_c, 13},
    {"SSE4.1", &cpu_words::leaf1_c, 19},     {"SSE4.2", &cpu_words::leaf1_c, 20},
    {"MOVBE", &cpu_words::leaf1_c, 22},      {"POPCNT", &cpu_words::leaf1_c, 23},
    {"XSAVE", &cpu_words::leaf1_c, 26},      {"OSXSAVE", &cpu_words::leaf1_c, 27},
    {"AVX", &cpu_words::leaf1_c, 28},        {"F16C", &cpu_words::leaf1_c, 29},
    {"BMI1", &cpu_words::leaf7_b, 3},        {"AVX2", &cpu_words::leaf7_b, 5},
    {"BMI2", &cpu_words::leaf7_b, 8},        {"LAHF/SAHF", &cpu_words::ext1_c, 0},
    {"LZCNT", &cpu_words::ext1_c, 5},        {"XCR0 SSE state", &cpu_words::xcr0, 1},
    {"XCR0 AVX state", &cpu_words::xcr0, 2},
};

constexpr RequiredBit k_required_v4[] = {
    {"AVX512F", &cpu_words::leaf7_b, 16},        {"AVX512DQ", &cpu_words::leaf7_b, 17},
    {"AVX512CD", &cpu_words::leaf7_b, 28},       {"AVX512BW", &cpu_words::leaf7_b, 30},
    {"AVX512VL", &cpu_words::leaf7_b, 31},       {"XCR0 opmask state", &cpu_words::xcr0, 5},
    {"XCR0 ZMM0-15 state", &cpu_words::xcr0, 6}, {"XCR0 ZMM16-31 state", &cpu_words::xcr0, 7},
};

TEST(ProcessorVersion, EveryRequiredFeatureIsChecked) {
  EXPECT_EQ(level_x86_64_v3, level_of(k_v3_words));
  EXPECT_EQ(level_x86_64_v4, level_of(k_v4_words));
  for (const RequiredBit &r : k_required) {
    for (const cpu_words &words : {k_v3_words, k_v4_words}) {
      cpu_words w = words;
      w.*r.word &= ~(1u << r.bit);
      EXPECT_EQ(level_baseline, level_of(w)) << "without " << r.feature;
    }
  }
  for (const RequiredBit &r : k_required_v4) {
    cpu_words w = k_v4_words;
    w.*r.word &= ~(1u << r.bit);
    EXPECT_EQ(level_x86_64_v3, level_of(w)) << "without " << r.feature;
  }
  // Bits the check does not name change nothing.
  cpu_words all = k_v4_words;
  all.leaf1_c = all.leaf7_b = all.leaf7_1_a = all.ext1_c = all.xcr0 = ~0u;
  EXPECT_EQ(level_x86_64_v4, level_of(all));
  for (const RequiredBit &r : k_required_v4) all.*r.word &= ~(1u << r.bit);
  EXPECT_EQ(level_x86_64_v3, level_of(all));
}

// Intel processors without AVX-VNNI (Skylake-SP to Tiger Lake) stay on
// x86-64-v3, as the C library's choice does; every other vendor, and Intel
// with AVX-VNNI, runs x86-64-v4. Only the whole name "GenuineIntel" is
// Intel's.
TEST(ProcessorVersion, IntelWithoutAvxVnniStaysOnX86_64_V3) {
  struct Case {
    const char *what;
    Vendor vendor;
    u32 leaf7_1_a;
    zep::detail::processor_level want;
  };
  const Case cases[] = {
      {"AMD", k_amd, 0, level_x86_64_v4},
      {"AMD with AVX-VNNI", k_amd, k_avx_vnni, level_x86_64_v4},
      {"Intel", k_intel, 0, level_x86_64_v3},
      {"Intel with AVX-VNNI", k_intel, k_avx_vnni, level_x86_64_v4},
      {"Intel with every other bit of leaf 7.1 EAX", k_intel, ~k_avx_vnni, level_x86_64_v3},
      {"\"GenuineIotel\"", {k_intel.b, k_intel.d, 0x6c65746fu}, 0, level_x86_64_v4},
      {"\"GenuineIntel\" in another order", {k_intel.b, k_intel.c, k_intel.d}, 0, level_x86_64_v4},
      {"no vendor", {0, 0, 0}, 0, level_x86_64_v4},
  };
  for (const Case &c : cases) {
    cpu_words w = k_v4_words;
    w.vendor_b = c.vendor.b;
    w.vendor_d = c.vendor.d;
    w.vendor_c = c.vendor.c;
    w.leaf7_1_a = c.leaf7_1_a;
    EXPECT_EQ(c.want, level_of(w)) << c.what;
    // Below x86-64-v4 the vendor changes nothing.
    w.xcr0 &= ~(1u << 7);
    EXPECT_EQ(level_x86_64_v3, level_of(w)) << c.what << " without ZMM16-31 state";
  }
}

// A leaf above the processor's highest reads as whatever the processor
// gives for its highest, never as the leaf asked for.
TEST(ProcessorVersion, LeavesBeyondTheHighestAreNotBelieved) {
  struct Case {
    u32 max_leaf, max_ext_leaf;
    zep::detail::processor_level want;
  };
  const Case cases[] = {
      {7, 0x80000001u, level_x86_64_v4},  {0xD, 0x80000008u, level_x86_64_v4},
      {6, 0x80000001u, level_baseline},   {1, 0x80000008u, level_baseline},
      {0, 0x80000008u, level_baseline},   {0xD, 0x80000000u, level_baseline},
      {0xD, 0x7FFFFFFFu, level_baseline}, {0xD, 0, level_baseline},
  };
  for (const Case &c : cases) {
    cpu_words w = k_v4_words;
    w.max_leaf = c.max_leaf;
    w.max_ext_leaf = c.max_ext_leaf;
    EXPECT_EQ(c.want, level_of(w)) << "highest leaf " << std::hex << c.max_leaf
                                   << ", highest extended leaf " << c.max_ext_leaf;
  }
}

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
  bool v4 = v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512cd");
  if (__builtin_cpu_is("intel")) {  // AVX-VNNI, which clang 14's runtime does not name
    unsigned a, b, c, d;
    v4 = v4 && __get_cpuid_count(7, 1, &a, &b, &c, &d) && (a & k_avx_vnni) != 0;
  }
  EXPECT_EQ(zep::detail::processor_is_x86_64_v4(), v4);
  EXPECT_EQ(processor_level_now(), level_of(zep::detail::read_cpu_words()));
}

// Every record's entry, as the tables hold it, is its version of the level
// the check gives this processor: the resolvers chose what the tests call
// the chosen version.
TEST(ProcessorVersion, EveryResolverChoseTheVersionOfTheProcessorsLevel) {
  const unsigned level = processor_level_now();
  std::set<std::string> names;
  for (const auto *r = zep::test::records_begin(); r != zep::test::records_end(); ++r) {
    names.insert(r->name);
    for (unsigned l = 0; l < k_levels; ++l) ASSERT_NE(nullptr, r->version[l]) << r->name;
    EXPECT_NE(r->version[level_baseline], r->version[level_x86_64_v3]) << r->name;
    EXPECT_EQ(r->version[level], r->entry)
        << r->name << " runs another version than the " << level_name(level) << " one";
  }
  // The memory module's entries; the toolkit's are linked only where its
  // functions are (not in a program of the memory suites alone against the
  // static library), and their own tests find them by name.
  for (const char *expected : {"memlong_gen", "memlen16_gen", "memlen64_gen", "mem16br_gen",
                               "mem64bri_gen", "bitmapsearch8_gen", "bitmapsearch64r_gen"})
    EXPECT_EQ(1u, names.count(expected)) << expected << " has no record of its versions";
  // The tables reach the records: their entries are the chosen versions.
  const auto *r = zep::test::record_of(memlen16_f[0]);
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("memlen16_gen", r->name);
  // Every version up to the processor's level, or the resolved one alone
  // where the run asks for that (ZEP_TEST_VERSIONS=resolved).
  EXPECT_EQ(zep::test::resolved_versions_only() ? 1u : level + 1,
            zep::test::implementations(memlen16_f).size());
  EXPECT_EQ(zep::test::resolved_versions_only() ? 1u : level + 1,
            zep::test::implementations(memsearch64_f).size());
  r = zep::test::record_of(memsearch64_f[0]);
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("memlong_gen", r->name);

  // What the sweeps call, said in the test's output; the version the entries
  // run, under the name the benchmarks give it, in the test's report, where
  // the runs on emulated processors check it.
  std::string run;
  for (unsigned l = 0; l <= level; ++l) run += std::string(l ? ", " : "") + level_name(l);
  if (zep::test::resolved_versions_only())
    printf("The sweeps call each of %zu entries in its resolved version only: %s.\n", names.size(),
           level_name(level));
  else
    printf("The sweeps call each of %zu entries in every version this processor runs: %s.\n",
           names.size(), run.c_str());
  RecordProperty("zep_portable_version", level_name(level));
}

// The entries with an x86-64-v4 version of their own (the others run their
// x86-64-v3 version there), and whether the sweeps ran them: natively only,
// as no emulator here has AVX-512.
TEST(ProcessorVersion, X86_64_V4Versions) {
  static_assert(k_levels == 3, "a level above x86-64-v4: test its versions where they run");
  std::set<std::string> own;
  for (const auto *r = zep::test::records_begin(); r != zep::test::records_end(); ++r)
    if (zep::test::own_version(*r, level_x86_64_v4)) own.insert(r->name);
  const std::set<std::string> expected = {
      "membyte_gen",        "memshort_gen",        "memint_gen",          "memlong_gen",
      "mem8br_gen",         "mem16br_gen",         "mem32br_gen",         "mem64br_gen",
      "mem8bri_gen",        "mem16bri_gen",        "mem32bri_gen",        "mem64bri_gen",
      "bitmapsearch8_gen",  "bitmapsearch16_gen",  "bitmapsearch32_gen",  "bitmapsearch64_gen",
      "bitmapsearch8r_gen", "bitmapsearch16r_gen", "bitmapsearch32r_gen", "bitmapsearch64r_gen",
      "ChkSum32_gen",       "memlen16_gen",        "memlen64_gen"};
  EXPECT_EQ(expected, own);
  std::string names;
  for (const std::string &n : own) names += (names.empty() ? "" : ", ") + n;
  if (processor_level_now() < level_x86_64_v4)
    GTEST_SKIP() << "this processor runs no x86-64-v4 code (" << level_name(processor_level_now())
                 << "): the x86-64-v4 versions of " << own.size() << " entries were not run ("
                 << names << ")";
  if (zep::test::resolved_versions_only())
    printf("The sweeps call the x86-64-v4 versions of %zu entries, as resolved: %s.\n", own.size(),
           names.c_str());
  else
    printf("The sweeps call the x86-64-v4 versions of %zu entries natively: %s.\n", own.size(),
           names.c_str());
  RecordProperty("zep_x86_64_v4_versions", static_cast<int>(own.size()));
}

}  // namespace
