// SPDX-License-Identifier: MIT
// Every fill entry against memset-built expectations, on guarded pages with
// canary bytes on the accessible side.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "zepmem.h"
#include "zepmem/large_fill.hpp"

namespace {
using zep::test::GuardedPages;
using zep::test::implementations;

// Runs each entry of the four fill tables directly, without going through the slots, on memory
// preset to a canary byte, then compares the array with an expected copy built by memcpy. In sweep
// the array sits close to a guard page, so a stray access faults there, while on the accessible
// side it shows up as a changed canary. The remaining tests cover misaligned destinations, count
// zero, byte order and the x87 state after an MMX fill.
constexpr Byte kCanary = 0xA5;

template <typename T>
T pattern_value() {
  // The cast keeps the low bytes: 0xEF, 0xCDEF, 0x89ABCDEF or the full value. The bytes differ
  // from each other and from the canary, so a swapped, repeated or missing byte shows.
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
    // Bytes outside the accessible range are skipped, since reading the guard page would fault.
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
  // MMX registers share the x87 register stack; without emms the long double arithmetic below
  // would find it full and yield NaN. The volatile operands keep that arithmetic at run time.
  memset64_f[3](a, 0x1122334455667788ull, 32);
  volatile long double y = x * 3.0L + 0.25L;
  EXPECT_EQ(4.75L, y);
  volatile double d = 2.0;
  EXPECT_DOUBLE_EQ(1.4142135623730951, __builtin_sqrt(d));
  for (u64 e : a) ASSERT_EQ(0x1122334455667788ull, e);
}

}  // namespace

// ---- large fills -------------------------------------------------------------

// Fills of 16 MiB (the hand-off to the string store measured on one
// processor) and of the size from which this processor's hand-off goes to
// it, each one element fewer, exact and one more, through every version of
// every entry. The region between the guards is filled with the other
// pattern first, so that every element the fill leaves out shows; 64 canary
// bytes lie either side.
template <typename T, typename Fn, size_t N>
void fill_large(Fn *const (&table)[N]) {
  const u64 handoff = zep::detail::string_store_bytes();
  const u64 most = std::max<u64>(handoff, u64{16} << 20) + sizeof(T);
  GuardedPages g(most + 128);
  const T v = pattern_value<T>(), other = static_cast<T>(~v);
  for (const auto &f : implementations(table)) {
    for (const u64 bytes : {u64{16} << 20, handoff}) {
      for (const u64 n : {bytes / sizeof(T) - 1, bytes / sizeof(T), bytes / sizeof(T) + 1}) {
        T *p = g.starting_after_guard<T>(64);
        Byte *const end = reinterpret_cast<Byte *>(p + n);
        memset(g.begin(), kCanary, 64);
        for (u64 k = 0; k < n; ++k) p[k] = other;
        memset(end, kCanary, 64);
        f(p, v, static_cast<u32>(n));
        u64 wrong = 0;
        while (wrong < n && p[wrong] == v) ++wrong;
        ASSERT_EQ(n, wrong) << f.name << ", " << n << " elements: element " << wrong
                            << " is not filled";
        for (const Byte *b = g.begin(); b < g.begin() + 64; ++b)
          ASSERT_EQ(kCanary, *b) << f.name << ", " << n << " elements: wrote before the array";
        for (const Byte *b = end; b < end + 64; ++b)
          ASSERT_EQ(kCanary, *b) << f.name << ", " << n << " elements: wrote past the array";
      }
    }
  }
}

TEST(Fill, EveryEntryFillsLargeCountsExactly) {
  fill_large<Byte>(memset8_f);
  fill_large<Word>(memset16_f);
  fill_large<u32>(memset32_f);
  fill_large<u64>(memset64_f);
}

// From which size a fill goes to the string store, by what the processor
// reports.
TEST(Fill, StringStoreHandOffFollowsTheProcessorsCaches) {
  using zep::detail::cpu_vendor;
  using zep::detail::fill_cpu;
  constexpr u64 KiB = 1024, MiB = KiB * KiB;
  const struct {
    const char *name;
    fill_cpu cpu;
    u64 want;
  } cases[] = {
      {"AMD EPYC, Zen 3 (family 19h, 512 KiB L2, 32 MiB L3)",
       {cpu_vendor::amd, 0x19, 512 * KiB, 32 * MiB},
       16 * MiB},
      {"AMD EPYC, Zen 5 (family 1Ah, 1 MiB L2, 32 MiB L3)",
       {cpu_vendor::amd, 0x1A, 1 * MiB, 32 * MiB},
       1 * MiB},
      {"a later AMD family with 2 MiB of L2", {cpu_vendor::amd, 0x1B, 2 * MiB, 64 * MiB}, 2 * MiB},
      {"family 1Ah naming no L2: half the L3", {cpu_vendor::amd, 0x1A, 0, 32 * MiB}, 16 * MiB},
      {"Intel, 2 MiB L2, 30 MiB L3", {cpu_vendor::intel, 6, 2 * MiB, 30 * MiB}, 15 * MiB},
      {"no L3 named: the measured 16 MiB", {cpu_vendor::other, 0, 0, 0}, 16 * MiB},
      {"a small L3: not below the floor", {cpu_vendor::intel, 6, 256 * KiB, 256 * KiB}, 256 * KiB},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, zep::detail::string_store_bytes_for(c.cpu)) << c.name;
  EXPECT_GE(zep::detail::string_store_bytes(), zep::detail::k_string_store_floor);
}
