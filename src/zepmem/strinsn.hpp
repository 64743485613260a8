// SPDX-License-Identifier: MIT
// strinsn.hpp: the scalar variants written in x86-64 assembly, one template
// per technique. The element width picks the instruction's operand size at
// compile time through the register operand (%al, %ax, %eax or %rax), which
// both GCC's and clang's assemblers read the same way.
#pragma once

#include <stddef.h>

#include "portable.hpp"

namespace zep::detail {

// ---- fill ------------------------------------------------------------------

// One repeated string store of n elements, after clearing the direction flag.
template <typename T>
void fill_rep_stos(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  size_t c = n;
  asm volatile(
      "cld\n\t"
      "rep stos %[v], %%es:(%%rdi)"
      : "+D"(d), "+c"(c)
      : [v] "a"(v)
      : "memory", "cc");
}

// Explicit counted loop: store, advance by the width, decrement, repeat.
template <typename T>
void fill_asm_loop(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  size_t c = n;
  asm volatile(
      "1:\n\t"
      "mov %[v], (%[p])\n\t"
      "add %[w], %[p]\n\t"
      "dec %[c]\n\t"
      "jnz 1b"
      : [p] "+r"(d), [c] "+r"(c)
      : [v] "q"(v), [w] "i"(sizeof(T))
      : "memory", "cc");
}

// ---- value search ----------------------------------------------------------

// One repeated scan-while-not-equal over n elements, after clearing the
// direction flag; on a match the scan stops one element past it.
template <typename T>
T *search_repne_scas(const T *p, T v, u32 n) {
  if (n == 0) return nullptr;
  size_t c = n;
  bool found;
  asm("cld\n\t"
      "repne scas %%es:(%%rdi), %[v]"
      : "+D"(p), "+c"(c), "=@ccz"(found)
      : [v] "a"(v)
      : "memory");
  return found ? const_cast<T *>(p - 1) : nullptr;
}

// Explicit counted loop: compare, return on equal, advance, decrement.
template <typename T>
T *search_asm_loop(const T *p, T v, u32 n) {
  if (n == 0) return nullptr;
  size_t c = n;
  asm("1:\n\t"
      "cmp %[v], (%[p])\n\t"
      "je 2f\n\t"
      "add %[w], %[p]\n\t"
      "dec %[c]\n\t"
      "jnz 1b\n\t"
      "xor %k[p], %k[p]\n"
      "2:"
      : [p] "+r"(p), [c] "+r"(c)
      : [v] "q"(v), [w] "i"(sizeof(T))
      : "memory", "cc");
  return const_cast<T *>(p);
}

}  // namespace zep::detail
