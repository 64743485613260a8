// SPDX-License-Identifier: MIT
// example.cpp: a C++ program that uses the installed zep through CMake's
// find_package(zep CONFIG): searches over standard containers, every
// implementation of a family through its table, a unique-value array owned by
// a smart pointer, the word checksum and the size texts. It exits with 1
// when any result differs from the expected one.
#include <zepmem.h>
#include <zeptool.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
  std::printf("%-44s %s\n", what, ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

// The index of a search hit in a span, or -1 for null (no match).
template <typename T>
long index_of(std::span<const T> data, const T *hit) {
  return hit ? static_cast<long>(hit - data.data()) : -1;
}

// A unique-value array: zep grows the block with realloc, the caller frees it.
struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
struct U64Set {
  std::unique_ptr<u64, FreeDeleter> block;
  u32 count = 0, capacity = 0;
  u32 add(u64 v) {
    u64 *p = block.release();
    const u32 i = SetAdd64(&p, v, &count, &capacity);
    block.reset(p);  // the old block on failure, the grown one on success
    return i;
  }
};

}  // namespace

int main() {
  // 1 MiB of bytes with one marker near the end.
  std::vector<Byte> bytes(1u << 20, 0x20);
  bytes[bytes.size() - 100] = '\n';
  const std::span<const Byte> all(bytes);
  const auto n = static_cast<u32>(bytes.size());

  // Through the slot: the first call selects, later calls are one indirect call.
  expect(index_of(all, memsearch8(bytes.data(), '\n', n)) == long(n) - 100, "memsearch8 slot");

  // Through the table: every implementation, timed by the caller.
  for (int i = 0; i < k_memsearch8_NF; ++i) {
    const u64 t0 = zeptool_GetuT();
    const Byte *hit = memsearch8_f[i](bytes.data(), '\n', n);
    const u64 us = zeptool_GetuT() - t0;
    std::printf("  memsearch8_f[%d]: %llu us, %s/s\n", i, static_cast<unsigned long long>(us),
                zeptool_GetSizeS64(us ? u64(n) * 1000000 / us : 0));
    expect(hit == &bytes[n - 100], "  same hit");
  }

  // Signed range search over a vector of samples.
  const std::vector<int16_t> samples{120, -3, 5000, -12000, 40, 31000};
  expect(index_of(std::span(samples),
                  memsearch16ri(samples.data(), -20000, -10000, u32(samples.size()))) == 3,
         "memsearch16ri: first in -20000..-10000");

  // Word checksum: a wrap-around sum of 32-bit words from a start value.
  const std::vector<u32> words{1, 2, 3, 0xFFFFFFFFu};
  expect(ChkSum32(words.data(), u32(words.size()), 10) == 15, "ChkSum32 wraps around");

  U64Set set;
  for (u64 v : {u64(7), u64(1) << 40, u64(7), u64(99)}) set.add(v);
  expect(set.count == 3 && set.add(u64(1) << 40) == 1, "SetAdd64: three distinct values");

  std::printf("%s\n", failures ? "example FAILED" : "example ok");
  return failures ? 1 : 0;
}
