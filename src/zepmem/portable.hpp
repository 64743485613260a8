// portable.hpp: the portable loops, one template per kind over the element
// type. Every _gen entry is an instantiation of one of these.
#pragma once

#include <stdint.h>

#include "zeptypes.h"

namespace zep::detail {

// Arrays of wider elements must start at a multiple of their size.
template <typename T>
inline bool is_element_aligned(const void *p) {
  return (reinterpret_cast<uintptr_t>(p) & (sizeof(T) - 1)) == 0;
}

// ---- fill ------------------------------------------------------------------

template <typename T>
void fill_gen(T *d, T v, u32 n) {
  if (n == 0 || !is_element_aligned<T>(d)) return;
  for (T *const end = d + n; d != end; ++d) *d = v;
}

// ---- value search ----------------------------------------------------------

// ---- range search ----------------------------------------------------------

// ---- bit-field search ------------------------------------------------------

// ---- checksum --------------------------------------------------------------

}  // namespace zep::detail
