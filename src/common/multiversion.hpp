// SPDX-License-Identifier: MIT
// multiversion.hpp: entries in several versions, one compiled for the x86-64
// baseline (SSE2), one for x86-64-v3 (AVX2, BMI1/2, FMA, ...) and one for
// x86-64-v4 (AVX-512 F, BW, VL, DQ, CD), the version chosen once per process
// from what the processor reports; and the list of every entry's versions,
// through which the tests call each one directly.
//
// An entry is an indirect function (GNU ifunc): the dynamic loader, or a
// static program's start-up code, calls its resolver before any code of the
// program runs and puts the chosen version's address wherever the entry's
// address is used, tables included, so a call costs what it did with one
// version. The resolver reads CPUID itself: libgcc's __cpu_model would make
// the shared object need libgcc_s, and it runs before libgcc's constructor.
#pragma once

#include "zeptypes.h"

namespace zep::detail {

// What the x86-64-v3 version may use: what -march=x86-64-v3 adds to the
// baseline, the instructions level_of checks for. Listed rather than named as
// arch=x86-64-v3, since GCC inlines nothing of another arch into a function,
// and a version is templates inlined into one.
#define ZEP_X86_64_V3_ISA \
  "sse3,ssse3,sse4.1,sse4.2,popcnt,cx16,sahf,avx,avx2,bmi,bmi2,f16c,fma,lzcnt,movbe,xsave"
// What the x86-64-v4 version may use besides: AVX-512 F, BW, VL, DQ and CD.
// One literal: GCC's target pragma takes no concatenated strings.
// clang-format off
#define ZEP_X86_64_V4_ISA \
  "sse3,ssse3,sse4.1,sse4.2,popcnt,cx16,sahf,avx,avx2,bmi,bmi2,f16c,fma,lzcnt,movbe,xsave,avx512f,avx512bw,avx512vl,avx512dq,avx512cd"
// clang-format on

// Every function defined between ZEP_BEGIN_X86_64_V3 and ZEP_END_X86_64_V3,
// templates and lambdas included, is compiled for x86-64-v3. A shape written
// over a vector width is included once outside such a region and once inside
// it, so that each version's instantiations carry their own instruction set:
// a template cannot take a target from the function that instantiates it.
#define ZEP_PRAGMA_TEXT(x) _Pragma(#x)
#define ZEP_PRAGMA(x) ZEP_PRAGMA_TEXT(x)
// ZEP_BEGIN_X86_64_V4 .. ZEP_END_X86_64_V4 likewise for x86-64-v4.
#if defined(__clang__)
#define ZEP_BEGIN_TARGET(isa) \
  ZEP_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define ZEP_END_TARGET _Pragma("clang attribute pop")
#else
#define ZEP_BEGIN_TARGET(isa) _Pragma("GCC push_options") ZEP_PRAGMA(GCC target(isa))
#define ZEP_END_TARGET _Pragma("GCC pop_options")
#endif
#define ZEP_BEGIN_X86_64_V3 ZEP_BEGIN_TARGET(ZEP_X86_64_V3_ISA)
#define ZEP_END_X86_64_V3 ZEP_END_TARGET
#define ZEP_BEGIN_X86_64_V4 ZEP_BEGIN_TARGET(ZEP_X86_64_V4_ISA)
#define ZEP_END_X86_64_V4 ZEP_END_TARGET

// A resolver runs before relocations are complete, before the sanitizers'
// runtimes and, in a static program, before thread-local storage exists: its
// code must not be instrumented or protected, and calls only what is inlined.
#if defined(__clang__)
#define ZEP_RESOLVER_SAFE __attribute__((disable_sanitizer_instrumentation, no_stack_protector))
#else
#define ZEP_RESOLVER_SAFE                                                             \
  __attribute__((no_sanitize("address", "undefined", "thread"), no_sanitize_coverage, \
                 no_stack_protector, no_instrument_function))
#endif
#define ZEP_RESOLVER_INLINE ZEP_RESOLVER_SAFE __attribute__((always_inline)) inline

// ---- what the processor and the system offer ---------------------------------

// The versions, lowest first; an entry's version of a level runs on every
// processor of that level or above.
enum processor_level : unsigned {
  level_baseline = 0,
  level_x86_64_v3 = 1,
  level_x86_64_v4 = 2,
  k_levels = 3
};

// The CPUID and XGETBV words the choice reads. A leaf the processor does not
// have reads as 0, and so does XCR0 where the system has not enabled XSAVE
// (OSXSAVE clear), since XGETBV then faults.
struct cpu_words {
  u32 max_leaf;  // leaf 0, EAX
  u32 vendor_b;  // leaf 0, EBX, EDX, ECX: the vendor's name ("GenuineIntel")
  u32 vendor_d;
  u32 vendor_c;
  u32 max_ext_leaf;  // leaf 0x80000000, EAX
  u32 leaf1_c;       // leaf 1, ECX
  u32 leaf7_b;       // leaf 7 subleaf 0, EBX
  u32 leaf7_1_a;     // leaf 7 subleaf 1, EAX (0 where leaf 7 has no subleaf 1)
  u32 ext1_c;        // leaf 0x80000001, ECX
  u32 xcr0;          // XCR0, low word: the register state the system saves
};

// leaf 1, ECX: SSE3 0, SSSE3 9, FMA 12, CX16 13, SSE4.1 19, SSE4.2 20,
// MOVBE 22, POPCNT 23, XSAVE 26, OSXSAVE 27, AVX 28, F16C 29
inline constexpr u32 k_v3_leaf1_c =
    b0 | b9 | b12 | b13 | b19 | b20 | b22 | b23 | b26 | b27 | b28 | b29;
inline constexpr u32 k_v3_leaf7_b = b3 | b5 | b8;  // BMI1, AVX2, BMI2
inline constexpr u32 k_v3_ext1_c = b0 | b5;        // LAHF/SAHF, LZCNT
inline constexpr u32 k_v3_xcr0 = b1 | b2;          // SSE and AVX (YMM) state
// leaf 7 subleaf 0, EBX: AVX512F 16, AVX512DQ 17, AVX512CD 28, AVX512BW 30,
// AVX512VL 31
inline constexpr u32 k_v4_leaf7_b = b16 | b17 | b28 | b30 | b31;
// opmask state 5, upper halves of ZMM0-15 6, ZMM16-31 7
inline constexpr u32 k_v4_xcr0 = b5 | b6 | b7;
inline constexpr u32 k_avx_vnni_leaf7_1_a = b4;
// "GenuineIntel" and "AuthenticAMD" as leaf 0 gives them in EBX, EDX, ECX.
inline constexpr u32 k_intel_b = 0x756e6547u, k_intel_d = 0x49656e69u, k_intel_c = 0x6c65746eu;
inline constexpr u32 k_amd_b = 0x68747541u, k_amd_d = 0x69746e65u, k_amd_c = 0x444d4163u;

ZEP_RESOLVER_INLINE constexpr bool all_bits(u32 word, u32 bits) { return (word & bits) == bits; }
ZEP_RESOLVER_INLINE constexpr bool is_intel(const cpu_words &w) {
  return w.vendor_b == k_intel_b && w.vendor_d == k_intel_d && w.vendor_c == k_intel_c;
}
ZEP_RESOLVER_INLINE constexpr bool is_amd(const cpu_words &w) {
  return w.vendor_b == k_amd_b && w.vendor_d == k_amd_d && w.vendor_c == k_amd_c;
}

// The highest version this processor and system can run: a pure function of
// the words, so that every bit it needs can be tested.
// An Intel processor without AVX-VNNI (Skylake-SP to Tiger Lake) may lower
// its clock while it runs 512-bit instructions, and so stays on x86-64-v3, as
// the C library's own choice does there; AMD's, and Intel's from Sapphire
// Rapids on (which have AVX-VNNI), run x86-64-v4.
ZEP_RESOLVER_INLINE constexpr processor_level level_of(const cpu_words &w) {
  const bool v3 = w.max_leaf >= 7 && w.max_ext_leaf >= 0x80000001u &&
                  all_bits(w.leaf1_c, k_v3_leaf1_c) && all_bits(w.leaf7_b, k_v3_leaf7_b) &&
                  all_bits(w.ext1_c, k_v3_ext1_c) && all_bits(w.xcr0, k_v3_xcr0);
  if (!v3) return level_baseline;
  const bool v4 = all_bits(w.leaf7_b, k_v4_leaf7_b) && all_bits(w.xcr0, k_v4_xcr0) &&
                  (!is_intel(w) || all_bits(w.leaf7_1_a, k_avx_vnni_leaf7_1_a));
  return v4 ? level_x86_64_v4 : level_x86_64_v3;
}

struct cpuid_result {
  u32 a, b, c, d;
};

ZEP_RESOLVER_INLINE cpuid_result cpuid(u32 leaf, u32 subleaf = 0) {
  cpuid_result r;
  asm("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(subleaf));
  return r;
}

ZEP_RESOLVER_INLINE cpu_words read_cpu_words() {
  cpu_words w{};
  const cpuid_result l0 = cpuid(0);
  w.max_leaf = l0.a;
  w.vendor_b = l0.b;
  w.vendor_d = l0.d;
  w.vendor_c = l0.c;
  w.max_ext_leaf = cpuid(0x80000000u).a;
  if (w.max_leaf >= 1) w.leaf1_c = cpuid(1).c;
  if (w.max_leaf >= 7) {
    const cpuid_result l7 = cpuid(7);
    w.leaf7_b = l7.b;
    if (l7.a >= 1) w.leaf7_1_a = cpuid(7, 1).a;  // EAX of subleaf 0: the highest subleaf
  }
  if (w.max_ext_leaf >= 0x80000001u) w.ext1_c = cpuid(0x80000001u).c;
  if ((w.leaf1_c & b27) != 0) {
    u32 hi;
    asm("xgetbv" : "=a"(w.xcr0), "=d"(hi) : "c"(0u));
  }
  return w;
}

// The answer, asked once per process: in a virtual machine each CPUID traps
// and takes over a microsecond, and every entry's resolver asks. 0: not asked
// yet, else the level plus 1.
inline unsigned level_answer = 0;

ZEP_RESOLVER_INLINE processor_level processor_level_now() {
  unsigned answer = __atomic_load_n(&level_answer, __ATOMIC_RELAXED);
  if (answer == 0) {
    answer = level_of(read_cpu_words()) + 1u;
    __atomic_store_n(&level_answer, answer, __ATOMIC_RELAXED);
  }
  return static_cast<processor_level>(answer - 1u);
}

ZEP_RESOLVER_INLINE bool processor_is_x86_64_v3() {
  return processor_level_now() >= level_x86_64_v3;
}
ZEP_RESOLVER_INLINE bool processor_is_x86_64_v4() {
  return processor_level_now() >= level_x86_64_v4;
}

// ---- the versions of an entry ------------------------------------------------

// The versions of one entry, by level, and the version its resolver chose
// (the entry's address as a table holds it). Every entry with versions leaves
// one in the section zep_versions, which the tests walk. The records lie end
// to end only while every one has the same size and alignment and the size
// is a multiple of what GCC gives a large object by itself (32 bytes, and 64
// for one of 64 bytes or more): the type is aligned at 64, which pads a
// record of 40 bytes to 64. An entry without an x86-64-v4 version of its own
// holds its x86-64-v3 version at that level too.
template <typename Fn>
struct alignas(64) entry_versions {
  const char *name;
  Fn *entry;
  Fn *version[k_levels];
};

// Whether two functions are one, compared as template arguments: GCC does not
// compare the addresses of two functions in a constant expression under the
// sanitizers.
template <auto F, auto G>
inline constexpr bool same_function = false;
template <auto F>
inline constexpr bool same_function<F, F> = true;

// The versions of one entry. Baseline is used as it is; V3 is compiled again
// for x86-64-v3 with what it calls inlined (flatten; clang's reaches one
// level, so portable.hpp forces the loops inline), so that the loops are
// vectorised for that processor; V4 likewise for x86-64-v4, where it is not
// V3 (an entry whose wider form does not pay runs its x86-64-v3 version
// there). Each starts on a 64-byte boundary, as the SSE2 searches do: the
// speed of a hot loop at 32 KiB depends on its place.
template <auto Baseline, auto V3, auto V4>
struct versions;
template <typename R, typename... A, R (*Baseline)(A...), R (*V3)(A...), R (*V4)(A...)>
struct versions<Baseline, V3, V4> {
  [[gnu::target(ZEP_X86_64_V3_ISA), gnu::flatten, gnu::aligned(64)]] static R x86_64_v3(A... a) {
    return V3(a...);
  }
  [[gnu::target(ZEP_X86_64_V4_ISA), gnu::flatten, gnu::aligned(64)]] static R x86_64_v4(A... a) {
    return V4(a...);
  }
  using Fn = R(A...);
  static constexpr bool own_v4 = !same_function<V3, V4>;
  // The x86-64-v4 version; only an entry with one of its own instantiates it.
  ZEP_RESOLVER_INLINE static constexpr Fn *at_v4() {
    if constexpr (own_v4)
      return x86_64_v4;
    else
      return x86_64_v3;
  }
  static constexpr Fn *by_level[k_levels] = {Baseline, x86_64_v3, at_v4()};
  // Addresses of code only: a resolver may run before the loader has
  // relocated data such as by_level (a sanitized program's globals).
  ZEP_RESOLVER_INLINE static Fn *pick() {
    const processor_level level = processor_level_now();
    if (level >= level_x86_64_v4) return at_v4();
    return level >= level_x86_64_v3 ? x86_64_v3 : Baseline;
  }
};

}  // namespace zep::detail

// Defines the entry `name` of function type `type` as an indirect function
// resolved to the function given last with V3 = V4 = false (the baseline
// version), on an x86-64-v3 processor to the one with V3 = true, V4 = false
// compiled for it, and on an x86-64-v4 processor to the one with both true
// compiled for that (where it differs from the x86-64-v3 one); and records
// its versions. An expression that does not name V4 gives x86-64-v4
// processors the x86-64-v3 version. The resolver and the entry have fixed
// assembler names, since the ifunc attribute and .hidden name them that way:
// both are local to the file, but clang 14 makes every ifunc global, which
// .hidden keeps out of the symbols a program or library exports.
#define ZEP_PER_PROCESSOR(type, name, ...)                                                 \
  template <bool V3, bool V4>                                                              \
  constexpr type *name##_versions = __VA_ARGS__;                                           \
  using name##_all =                                                                       \
      ::zep::detail::versions<name##_versions<false, false>, name##_versions<true, false>, \
                              name##_versions<true, true>>;                                \
  [[gnu::used]] static type *zep_resolve_##name() asm("zep_resolve_" #name);               \
  ZEP_RESOLVER_SAFE static type *zep_resolve_##name() { return name##_all::pick(); }       \
  static type name asm("zep_" #name) __attribute__((ifunc("zep_resolve_" #name)));         \
  asm(".hidden zep_" #name);                                                               \
  [[gnu::used, gnu::section("zep_versions")]] const ::zep::detail::entry_versions<type>    \
      name##_record = {                                                                    \
          #name,                                                                           \
          name,                                                                            \
          {name##_all::by_level[0], name##_all::by_level[1], name##_all::by_level[2]}}
