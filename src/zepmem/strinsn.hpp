// strinsn.hpp: the scalar variants written in x86-64 assembly, one template
// per technique; the element width picks the instruction suffix (%z) at
// compile time.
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
  asm volatile("cld\n\t"
               "rep stos%z[v]"
               : "+D"(d), "+c"(c)
               : [v] "a"(v)
               : "memory", "cc");
}

// Explicit counted loop: store, advance by the width, decrement, repeat.
template <typename T>
void fill_asm_loop(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  size_t c = n;
  asm volatile("1:\n\t"
               "mov %[v], (%[p])\n\t"
               "add %[w], %[p]\n\t"
               "dec %[c]\n\t"
               "jnz 1b"
               : [p] "+r"(d), [c] "+r"(c)
               : [v] "q"(v), [w] "i"(sizeof(T))
               : "memory", "cc");
}

// ---- value search ----------------------------------------------------------

}  // namespace zep::detail
