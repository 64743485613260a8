// SPDX-License-Identifier: MIT
// zep_pick: makes the first call through one timing-selected slot, as a fresh
// process of a user's program would, and prints the table index the selector
// stored, then the table's size: "<index> <entries>". bench/ratios runs it in
// many processes to see how often each slot lands on its fastest entry. With
// -t a third field gives the first call's duration in nanoseconds (monotonic
// clock), selection included: "<index> <entries> <ns>".
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "zepmem.h"

namespace {

alignas(16) Byte g_data[64];
bool g_timed = false;
u64 g_start = 0;

u64 now_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<u64>(ts.tv_sec) * 1000000000u + static_cast<u64>(ts.tv_nsec);
}

template <typename Fn, size_t N>
int report(Fn *slot, Fn *const (&table)[N]) {
  const u64 took = now_ns() - g_start;
  for (size_t i = 0; i < N; ++i) {
    if (table[i] == slot) {
      if (g_timed)
        printf("%zu %zu %llu\n", i, N, static_cast<unsigned long long>(took));
      else
        printf("%zu %zu\n", i, N);
      return 0;
    }
  }
  fputs("the slot holds no entry of its table\n", stderr);
  return 1;
}

template <typename T>
T *data() {
  return reinterpret_cast<T *>(g_data);
}

}  // namespace

int main(int argc, char **argv) {
  g_timed = argc == 3 && strcmp(argv[1], "-t") == 0;
  if (argc != 2 + g_timed) {
    fputs("usage: zep_pick [-t] <slot>\n", stderr);
    return 2;
  }
  const char *s = argv[argc - 1];
  const u32 n = 4;
#define ZEP_PICK(name, call)       \
  if (strcmp(s, #name) == 0) {     \
    g_start = now_ns();            \
    call;                          \
    return report(name, name##_f); \
  }
  ZEP_PICK(memset8, memset8(data<Byte>(), 1, n))
  ZEP_PICK(memset16, memset16(data<Word>(), 1, n))
  ZEP_PICK(memset32, memset32(data<u32>(), 1, n))
  ZEP_PICK(memset64, memset64(data<u64>(), 1, n))
  ZEP_PICK(memsearch8, memsearch8(data<Byte>(), 1, n))
  ZEP_PICK(memsearch16, memsearch16(data<Word>(), 1, n))
  ZEP_PICK(memsearch32, memsearch32(data<u32>(), 1, n))
  ZEP_PICK(memsearch64, memsearch64(data<u64>(), 1, n))
  ZEP_PICK(memsearch8a, memsearch8a(reinterpret_cast<u32 *>(g_data + 32), data<Byte>(), 1, n))
  ZEP_PICK(memsearch8r, memsearch8r(data<uint8_t>(), 1, 2, n))
  ZEP_PICK(memsearch16r, memsearch16r(data<uint16_t>(), 1, 2, n))
  ZEP_PICK(memsearch32r, memsearch32r(data<uint32_t>(), 1, 2, n))
  ZEP_PICK(memsearch64r, memsearch64r(data<uint64_t>(), 1, 2, n))
  ZEP_PICK(memsearch8ri, memsearch8ri(data<int8_t>(), 1, 2, n))
  ZEP_PICK(memsearch16ri, memsearch16ri(data<int16_t>(), 1, 2, n))
  ZEP_PICK(memsearch32ri, memsearch32ri(data<int32_t>(), 1, 2, n))
  ZEP_PICK(memsearch64ri, memsearch64ri(data<int64_t>(), 1, 2, n))
  ZEP_PICK(ChkSum32, ChkSum32(g_data, n, 0))
#undef ZEP_PICK
  fprintf(stderr, "not a timing-selected slot: %s\n", s);
  return 2;
}
