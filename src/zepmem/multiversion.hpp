// SPDX-License-Identifier: MIT
// multiversion.hpp: portable entries in two versions, one compiled for the
// x86-64 baseline (SSE2) and one for x86-64-v3 (AVX2, BMI1/2, FMA, ...),
// the version chosen once per process from what the processor reports.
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
// baseline, the instructions processor_is_x86_64_v3 checks for. Listed rather
// than named as arch=x86-64-v3, since GCC inlines nothing of another arch into
// a function, and the version is the portable templates inlined into one.
#define ZEP_X86_64_V3_ISA \
  "sse3,ssse3,sse4.1,sse4.2,popcnt,cx16,sahf,avx,avx2,bmi,bmi2,f16c,fma,lzcnt,movbe,xsave"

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

struct cpuid_words {
  u32 a, b, c, d;
};

ZEP_RESOLVER_INLINE cpuid_words cpuid(u32 leaf) {
  cpuid_words r;
  asm("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(0u));
  return r;
}

ZEP_RESOLVER_INLINE bool all_bits(u32 word, u32 bits) { return (word & bits) == bits; }

// Every instruction of ZEP_X86_64_V3_ISA, and the system saving the YMM
// registers (XCR0 bits 1 and 2), which AVX needs besides the processor.
ZEP_RESOLVER_INLINE bool processor_reports_x86_64_v3() {
  if (cpuid(0).a < 7 || cpuid(0x80000000u).a < 0x80000001u) return false;
  // leaf 1, ECX: SSE3 0, SSSE3 9, FMA 12, CX16 13, SSE4.1 19, SSE4.2 20,
  // MOVBE 22, POPCNT 23, XSAVE 26, OSXSAVE 27, AVX 28, F16C 29
  constexpr u32 leaf1_c = b0 | b9 | b12 | b13 | b19 | b20 | b22 | b23 | b26 | b27 | b28 | b29;
  constexpr u32 leaf7_b = b3 | b5 | b8;  // BMI1, AVX2, BMI2
  constexpr u32 ext1_c = b0 | b5;        // LAHF/SAHF, LZCNT
  if (!all_bits(cpuid(1).c, leaf1_c) || !all_bits(cpuid(7).b, leaf7_b) ||
      !all_bits(cpuid(0x80000001u).c, ext1_c))
    return false;
  u32 xcr0_lo, xcr0_hi;
  asm("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
  return all_bits(xcr0_lo, b1 | b2);
}

// The answer, asked once per process: in a virtual machine each CPUID traps
// and takes over a microsecond, and every entry's resolver asks. 0: not asked
// yet, 1: no, 2: yes.
inline int x86_64_v3_answer = 0;

ZEP_RESOLVER_INLINE bool processor_is_x86_64_v3() {
  int answer = __atomic_load_n(&x86_64_v3_answer, __ATOMIC_RELAXED);
  if (answer == 0) {
    answer = processor_reports_x86_64_v3() ? 2 : 1;
    __atomic_store_n(&x86_64_v3_answer, answer, __ATOMIC_RELAXED);
  }
  return answer == 2;
}

// The two versions of one entry. Baseline is used as it is; V3 is compiled
// again for x86-64-v3 with what it calls inlined (flatten; clang's reaches one
// level, so portable.hpp forces the loops inline), so that the loops are
// vectorised for that processor.
template <auto Baseline, auto V3>
struct versions;
template <typename R, typename... A, R (*Baseline)(A...), R (*V3)(A...)>
struct versions<Baseline, V3> {
  [[gnu::target(ZEP_X86_64_V3_ISA), gnu::flatten]] static R x86_64_v3(A... a) { return V3(a...); }
  ZEP_RESOLVER_INLINE static R (*pick())(A...) {
    return processor_is_x86_64_v3() ? x86_64_v3 : Baseline;
  }
};

}  // namespace zep::detail

// Defines the entry `name` of function type `type` as an indirect function
// resolved to the instantiation given last with Lanes64 = false or, on an
// x86-64-v3 processor, to the one with Lanes64 = true ("the vectors compare
// 64-bit lanes") compiled for it. The resolver and the entry have fixed
// assembler names, since the ifunc attribute and .hidden name them that way:
// both are local to the file, but clang 14 makes every ifunc global, which
// .hidden keeps out of the symbols a program or library exports.
#define ZEP_PER_PROCESSOR(type, name, ...)                                                 \
  template <bool Lanes64>                                                                  \
  constexpr type *name##_versions = __VA_ARGS__;                                           \
  [[gnu::used]] static type *zep_resolve_##name() asm("zep_resolve_" #name);               \
  ZEP_RESOLVER_SAFE static type *zep_resolve_##name() {                                    \
    return ::zep::detail::versions<name##_versions<false>, name##_versions<true>>::pick(); \
  }                                                                                        \
  static type name asm("zep_" #name) __attribute__((ifunc("zep_resolve_" #name)));         \
  asm(".hidden zep_" #name)
