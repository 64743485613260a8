// SPDX-License-Identifier: MIT
// support.cpp: the shared buffers of the benchmarks, and the context lines
// that says which implementation of each C-library peer this process runs.
#include <dlfcn.h>
#include <stdio.h>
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

Byte *buffer_for(size_t bytes) {
  if (bytes <= k_max_bytes) return buffer();
  static Byte *large = [] {
    auto *b = static_cast<Byte *>(aligned_alloc(64, k_large_fill_bytes));
    if (b == nullptr) abort();
    memset(b, 0, k_large_fill_bytes);
    return b;
  }();
  return large;
}

void fill_background(Byte *p, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) p[k] = static_cast<Byte>(k % 61 + 1);
}

namespace {

// glibc chooses each of these among several versions by the processor (and
// GLIBC_TUNABLES) when it loads. dlsym gives the version chosen, as every
// call of this process reaches it; the context records it as the library's
// file and the offset in it, which bench/ratios names from the library's
// symbol table: "libc-memchr" = "/lib/x86_64-linux-gnu/libc.so.6+0x...".
const int peers_recorded = [] {
  for (const char *name : {"memchr", "wmemchr", "strlen", "wcslen", "memset"}) {
    void *f = dlsym(RTLD_DEFAULT, name);
    Dl_info info;
    if (f == nullptr || dladdr(f, &info) == 0 || info.dli_fname == nullptr) continue;
    char where[512];
    snprintf(where, sizeof where, "%s+0x%zx", info.dli_fname,
             static_cast<size_t>(static_cast<Byte *>(f) - static_cast<Byte *>(info.dli_fbase)));
    benchmark::AddCustomContext(std::string("libc-") + name, where);
  }
  return 0;
}();

}  // namespace

}  // namespace zep::bench
