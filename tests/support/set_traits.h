// SPDX-License-Identifier: MIT
// set_traits.h: one unique-value-array width per type, so that the set tests
// run the same cases at 8, 16, 32 and 64 bits.
#pragma once

#include <stdlib.h>

#include "zepmem.h"

namespace zep::test {

template <typename T>
struct SetWidth;

#define ZEP_TEST_SET_WIDTH(T, bits)                                                     \
  template <>                                                                           \
  struct SetWidth<T> {                                                                  \
    using Search = t_memsearch##bits;                                                   \
    static constexpr int k_entries = k_memsearch##bits##_NF;                            \
    static u32 add(T **a, T v, u32 *n, u32 *cap) { return SetAdd##bits(a, v, n, cap); } \
    static Search *&slot() { return memsearch##bits; }                                  \
    static Search *selector() { return &Init_memsearch##bits; }                         \
    static Search *entry(int i) { return memsearch##bits##_f[i]; }                      \
  };
ZEP_TEST_SET_WIDTH(Byte, 8)
ZEP_TEST_SET_WIDTH(Word, 16)
ZEP_TEST_SET_WIDTH(u32, 32)
ZEP_TEST_SET_WIDTH(u64, 64)
#undef ZEP_TEST_SET_WIDTH

// A caller's three variables, freed at the end of the test.
template <typename T>
struct Set {
  T *a = nullptr;
  u32 n = 0;
  u32 cap = 0;
  Set() = default;
  Set(const Set &) = delete;
  Set &operator=(const Set &) = delete;
  ~Set() { free(a); }
  u32 add(T v) { return SetWidth<T>::add(&a, v, &n, &cap); }
};

}  // namespace zep::test
