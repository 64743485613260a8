// SPDX-License-Identifier: MIT
// Every fill entry against memset-built expectations, on guarded pages with
// canary bytes on the accessible side.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::GuardedPages;
using zep::test::implementations;

constexpr Byte kCanary = 0xA5;

template <typename T>
T pattern_value() {
  return static_cast<T>(0x0123456789ABCDEFull);
}

// Checks that [p, p + n) holds v and that `slack` bytes either side (where
// accessible) still hold the canary.
template <typename T>
void expect_filled(const GuardedPages &g, const T *p, T v, u32 n, const char *what) {
  std::vector<Byte> want(n * sizeof(T));
  for (u32 k = 0; k < n; ++k) memcpy(&want[k * sizeof(T)], &v, sizeof(T));
  if (n != 0) {
    ASSERT_EQ(0, memcmp(p, want.data(), want.size())) << what;
  }
  const Byte *lo = reinterpret_cast<const Byte *>(p);
  const Byte *hi = lo + want.size();
  for (const Byte *b = lo - 64; b < lo; ++b) {
    if (b >= g.begin()) {
      ASSERT_EQ(kCanary, *b) << what << " wrote before the array";
    }
  }
  for (const Byte *b = hi; b < hi + 64; ++b) {
    if (b < g.end()) {
      ASSERT_EQ(kCanary, *b) << what << " wrote past the array";
    }
  }
}

template <typename T, typename Fn, size_t N>
void sweep(Fn *const (&table)[N]) {
  GuardedPages g(3 * 4096);
  const T v = pattern_value<T>();
  std::vector<u32> counts;
  for (u32 n = 0; n <= 300; ++n) counts.push_back(n);
  for (u32 n : {511u, 512u, 513u, 1000u, 1024u + 17u}) counts.push_back(n);
  for (const auto &f : implementations(table)) {
    for (u32 n : counts) {
      if (n * sizeof(T) + 64 > g.size()) continue;
      SCOPED_TRACE(testing::Message() << f.name << " count " << n);
      for (size_t off = 0; off < 64; off += sizeof(T)) {
        g.fill(kCanary);
        T *p = g.starting_after_guard<T>(off);
        f(p, v, n);
        expect_filled(g, p, v, n, "after leading guard");
        if (testing::Test::HasFatalFailure()) return;
      }
      // Ending at the guard, and ending `slack` bytes before it, so that the
      // start takes every alignment the element width allows.
      for (size_t slack = 0; slack < 64; slack += sizeof(T)) {
        g.fill(kCanary);
        T *p = reinterpret_cast<T *>(g.end() - slack) - n;
        f(p, v, n);
        expect_filled(g, p, v, n, "before trailing guard");
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(Fill, EveryEntryMatchesMemsetForAllCountsAndOffsets) {
  sweep<Byte>(memset8_f);
  sweep<Word>(memset16_f);
  sweep<u32>(memset32_f);
  sweep<u64>(memset64_f);
}

template <typename T, typename Fn, size_t N>
void expect_no_write_when_misaligned(Fn *const (&table)[N], size_t misalign) {
  alignas(16) Byte buf[256];
  for (const auto &f : implementations(table)) {
    memset(buf, kCanary, sizeof buf);
    f(reinterpret_cast<T *>(buf + 16 + misalign), pattern_value<T>(), 8);
    for (Byte b : buf) ASSERT_EQ(kCanary, b) << f.name << " misaligned by " << misalign;
  }
}

TEST(Fill, MisalignedWideDestinationsAreLeftAlone) {
  expect_no_write_when_misaligned<Word>(memset16_f, 1);
  expect_no_write_when_misaligned<u32>(memset32_f, 2);
  expect_no_write_when_misaligned<u32>(memset32_f, 1);
  expect_no_write_when_misaligned<u64>(memset64_f, 4);
  expect_no_write_when_misaligned<u64>(memset64_f, 2);
}

TEST(Fill, CountZeroWritesNothingEvenThroughNull) {
  for (const auto &f : implementations(memset8_f)) f(nullptr, 1, 0);
  for (const auto &f : implementations(memset16_f)) f(nullptr, 1, 0);
  for (const auto &f : implementations(memset32_f)) f(nullptr, 1, 0);
  for (const auto &f : implementations(memset64_f)) f(nullptr, 1, 0);
}

TEST(Fill, NativeByteOrder) {
  alignas(16) Word w[4];
  for (const auto &f : implementations(memset16_f)) {
    SCOPED_TRACE(f.name);
    memset(w, 0, sizeof w);
    f(w, 0x1234, 4);
    const Byte *b = reinterpret_cast<const Byte *>(w);
    EXPECT_EQ(0x34, b[0]);
    EXPECT_EQ(0x12, b[1]);
    EXPECT_EQ(0x34, b[6]);
  }
}

// The MMX entry must leave the x87 unit usable: emms after the stores.
TEST(Fill, MmxEntryLeavesFloatingPointWorking) {
  alignas(16) u64 a[32];
  volatile long double x = 1.5L;
  memset64_f[3](a, 0x1122334455667788ull, 32);
  volatile long double y = x * 3.0L + 0.25L;
  EXPECT_EQ(4.75L, y);
  volatile double d = 2.0;
  EXPECT_DOUBLE_EQ(1.4142135623730951, __builtin_sqrt(d));
  for (u64 e : a) ASSERT_EQ(0x1122334455667788ull, e);
}

}  // namespace
