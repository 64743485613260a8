// SPDX-License-Identifier: MIT
// support.cpp: the shared buffers of the benchmarks.
#include <stdlib.h>

#include "bench.h"

namespace zep::bench {

Byte *buffer() {
  static Byte *b = static_cast<Byte *>(aligned_alloc(64, k_max_bytes + 64));
  return b;
}

u32 *positions() {
  static u32 *p = static_cast<u32 *>(aligned_alloc(64, k_max_bytes * sizeof(u32)));
  return p;
}

void fill_background(Byte *p, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) p[k] = static_cast<Byte>(k % 61 + 1);
}

}  // namespace zep::bench
