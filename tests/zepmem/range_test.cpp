// SPDX-License-Identifier: MIT
// Range searches: every table entry against a plain loop on guarded pages,
// every byte value against the SSE2 lane tests, the signed/unsigned bound
// pairs, and each slot's first call.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <limits>
#include <random>
#include <type_traits>

#include "support/search_sweep.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::implementations;
using zep::test::sweep_search;

template <typename T>
struct Bounds {
  T lo, hi, hit;
};

template <typename T>
bool in_range(T x, T lo, T hi) {
  return lo <= x && x <= hi;
}

// Bounds around the sign boundary (empty if read with the other signedness)
// and a one-value range.
template <typename T>
std::vector<Bounds<T>> bound_cases() {
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T>)
    return {{T(-16), T(16), T(16)},
            {T(-1), T(1), T(-1)},
            {T(L::min() + 3), T(L::min() + 3), T(L::min() + 3)}};
  else
    return {{T(L::max() / 2 - 15), T(L::max() / 2 + 17), T(L::max() / 2 - 15)},
            {T(0), T(1), T(1)},
            {T(L::max() - 2), T(L::max() - 2), T(L::max() - 2)}};
}

// Element k of a filling outside [lo, hi]: the values next to the bounds
// first, then scattered ones.
template <typename T>
T outside(const Bounds<T> &b, u32 k) {
  using L = std::numeric_limits<T>;
  if (k % 4 == 0 && b.lo != L::min()) return T(b.lo - 1);
  if (k % 4 == 1 && b.hi != L::max()) return T(b.hi + 1);
  uint64_t x = 0x9E3779B97F4A7C15ull * (k + 1);
  for (;; x = x * 6364136223846793005ull + 1442695040888963407ull) {
    const T v = static_cast<T>(x >> 17);
    if (!in_range(v, b.lo, b.hi)) return v;
  }
}

// The first bounds go through the full sweep, the others through the shorter
// one (the lane tests meet every byte value in the test below); a given
// shape serves the first bounds only.
template <typename T, typename Fn, size_t N>
void sweep_range_table(Fn *const (&table)[N], const zep::test::SweepShape *only = nullptr) {
  const auto cases = bound_cases<T>();
  for (const Bounds<T> &b : cases) {
    if (only != nullptr && &b != &cases[0]) break;
    const auto shape = only != nullptr   ? *only
                       : &b == &cases[0] ? zep::test::full_sweep()
                                         : zep::test::short_sweep();
    for (const auto &f : implementations(table)) {
      SCOPED_TRACE(testing::Message() << f.name << " of the " << 8 * sizeof(T) << "-bit "
                                      << (std::is_signed_v<T> ? "signed" : "unsigned")
                                      << " table, range " << +b.lo << " .. " << +b.hi);
      auto oracle = [&](const T *p, u32 n) -> const T * {
        const T *e = std::find_if(p, p + n, [&](T x) { return in_range(x, b.lo, b.hi); });
        return e == p + n ? nullptr : e;
      };
      sweep_search<T>([&](const T *p, u32 n) { return f(p, b.lo, b.hi, n); }, oracle,
                      [&](u32 k) { return outside(b, k); }, b.hit, shape);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(RangeSearch, EveryEntryMatchesThePlainLoop) {
  sweep_range_table<uint8_t>(memsearch8r_f);
  sweep_range_table<uint16_t>(memsearch16r_f);
  sweep_range_table<uint32_t>(memsearch32r_f);
  sweep_range_table<uint64_t>(memsearch64r_f);
  sweep_range_table<int8_t>(memsearch8ri_f);
  sweep_range_table<int16_t>(memsearch16ri_f);
  sweep_range_table<int32_t>(memsearch32ri_f);
  sweep_range_table<int64_t>(memsearch64ri_f);
}

TEST(RangeSearch, EveryByteEntryAroundEachStepOfBlocks) {
  const auto steps = zep::test::step_sweep<uint8_t>();
  sweep_range_table<uint8_t>(memsearch8r_f, &steps);
  sweep_range_table<int8_t>(memsearch8ri_f, &steps);
}

// Every byte value through the blocks of both 8-bit tables, for bounds that
// separate the two signednesses and for random ones.
TEST(RangeSearch, ByteLaneTestsAgreeWithTheComparisonForEveryValue) {
  std::vector<std::pair<int, int>> pairs = {{0, 0},       {0, 255},     {0x7F, 0x80}, {0x80, 0x7F},
                                            {0xFF, 0x01}, {0x01, 0xFF}, {0xFF, 0xFF}, {0x80, 0x80},
                                            {0x10, 0x20}, {0xF0, 0x10}, {0x00, 0x7F}};
  std::mt19937 rng(5);
  for (int k = 0; k < 40; ++k) pairs.push_back({int(rng() % 256), int(rng() % 256)});
  alignas(16) uint8_t buf[48];
  const auto unsigned_entries = implementations(memsearch8r_f);
  const auto signed_entries = implementations(memsearch8ri_f);
  for (auto [lo, hi] : pairs) {
    for (int x = 0; x < 256; ++x) {
      std::fill(std::begin(buf), std::end(buf), uint8_t(x));
      const bool u = in_range<uint8_t>(x, lo, hi);
      const bool s = in_range<int8_t>(int8_t(x), int8_t(lo), int8_t(hi));
      for (const auto &f : unsigned_entries)
        ASSERT_EQ(u ? buf : nullptr, f(buf, lo, hi, 48))
            << f.name << ": " << lo << " " << hi << " " << x;
      const auto *sb = reinterpret_cast<int8_t *>(buf);
      for (const auto &f : signed_entries)
        ASSERT_EQ(s ? sb : nullptr, f(sb, int8_t(lo), int8_t(hi), 48))
            << f.name << ": " << lo << " " << hi << " " << x;
    }
  }
}

// Every (lo, hi) pair, empty ranges included, over every entry of both 8-bit
// tables: the data hold each byte value once, in a scrambled order and in its
// reverse, end at a guard page and start at an offset that moves with lo, so
// the first match of each pair lies in the head, a single block or a step.
TEST(RangeSearch, EveryBoundPairOfTheByteEntries) {
  uint8_t perm[256];
  for (int k = 0; k < 256; ++k) perm[k] = uint8_t(k);
  std::shuffle(std::begin(perm), std::end(perm), std::mt19937(11));
  zep::test::GuardedPages g(4096);
  const auto unsigned_entries = implementations(memsearch8r_f);
  const auto signed_entries = implementations(memsearch8ri_f);
  for (int order = 0; order < 2; ++order) {
    for (int lo = 0; lo < 256; ++lo) {
      const u32 n = 256 + u32(lo % 37);
      uint8_t *p = g.ending_at_guard(n);
      for (u32 k = 0; k < n; ++k) p[k] = perm[order == 0 ? k % 256 : 255 - k % 256];
      const auto *sp = reinterpret_cast<const int8_t *>(p);
      for (int hi = 0; hi < 256; ++hi) {
        const uint8_t *want =
            std::find_if(p, p + n, [&](uint8_t x) { return in_range<uint8_t>(x, lo, hi); });
        const int8_t *swant = std::find_if(
            sp, sp + n, [&](int8_t x) { return in_range<int8_t>(x, int8_t(lo), int8_t(hi)); });
        for (const auto &f : unsigned_entries)
          ASSERT_EQ(want == p + n ? nullptr : want, f(p, uint8_t(lo), uint8_t(hi), n))
              << f.name << ": " << lo << " .. " << hi << ", order " << order;
        for (const auto &f : signed_entries)
          ASSERT_EQ(swant == sp + n ? nullptr : swant, f(sp, int8_t(lo), int8_t(hi), n))
              << f.name << ": " << int8_t(lo) << " .. " << int8_t(hi) << ", order " << order;
      }
    }
  }
}

TEST(RangeSearch, SignedAndUnsignedBoundPairs) {
  alignas(16) uint8_t b[40] = {};
  const auto *sb = reinterpret_cast<const int8_t *>(b);
  b[10] = 0x7F;
  b[30] = 0x80;
  for (const auto &f : implementations(memsearch8r_f))
    EXPECT_EQ(b + 10, f(b, 0x7F, 0x80, 40)) << f.name;
  for (const auto &f : implementations(memsearch8ri_f))
    EXPECT_EQ(nullptr, f(sb, 127, -128, 40)) << f.name;  // lo > hi
  std::fill(std::begin(b), std::end(b), uint8_t(0x40));
  b[35] = 0xFF;
  for (const auto &f : implementations(memsearch8ri_f))
    EXPECT_EQ(sb + 35, f(sb, -1, 1, 40)) << f.name;
  for (const auto &f : implementations(memsearch8r_f))
    EXPECT_EQ(nullptr, f(b, 0xFF, 0x01, 40)) << f.name;  // lo > hi

  const uint16_t w[] = {0x8000, 0xFF00};
  const auto *sw = reinterpret_cast<const int16_t *>(w);
  for (const auto &f : implementations(memsearch16ri_f))
    EXPECT_EQ(sw + 1, f(sw, -300, 100, 2)) << f.name;
  for (const auto &f : implementations(memsearch16r_f))
    EXPECT_EQ(nullptr, f(w, uint16_t(-300), 100, 2)) << f.name;
}

TEST(RangeSearch, CountZeroReadsNothing) {
  for (const auto &f : implementations(memsearch8r_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 255, 0)) << f.name;
  for (const auto &f : implementations(memsearch8ri_f))
    EXPECT_EQ(nullptr, f(nullptr, -128, 127, 0)) << f.name;
  for (const auto &f : implementations(memsearch16r_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 0xFFFF, 0)) << f.name;
  for (const auto &f : implementations(memsearch16ri_f))
    EXPECT_EQ(nullptr, f(nullptr, -1, 1, 0)) << f.name;
  for (const auto &f : implementations(memsearch32r_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, ~0u, 0)) << f.name;
  for (const auto &f : implementations(memsearch32ri_f))
    EXPECT_EQ(nullptr, f(nullptr, -1, 1, 0)) << f.name;
  for (const auto &f : implementations(memsearch64r_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, ~0ull, 0)) << f.name;
  for (const auto &f : implementations(memsearch64ri_f))
    EXPECT_EQ(nullptr, f(nullptr, -1, 1, 0)) << f.name;
}

template <typename T, typename Fn, size_t N>
void expect_first_call_selects(Fn *&slot, Fn *init, Fn *const (&table)[N]) {
  slot = init;
  alignas(16) T a[64];
  std::fill(std::begin(a), std::end(a), T(100));
  a[50] = T(-5);
  a[60] = T(7);
  EXPECT_EQ(a + 60, slot(a, T(5), T(10), 64));  // -5 is below 5 either way
  EXPECT_TRUE(std::find(std::begin(table), std::end(table), slot) != std::end(table));
  EXPECT_EQ(a + 60, slot(a, T(5), T(10), 64));
}

TEST(RangeSelectors, FirstCallGivesTheEntrysResultAndSelects) {
  expect_first_call_selects<uint8_t>(memsearch8r, Init_memsearch8r, memsearch8r_f);
  expect_first_call_selects<uint16_t>(memsearch16r, Init_memsearch16r, memsearch16r_f);
  expect_first_call_selects<uint32_t>(memsearch32r, Init_memsearch32r, memsearch32r_f);
  expect_first_call_selects<uint64_t>(memsearch64r, Init_memsearch64r, memsearch64r_f);
  expect_first_call_selects<int8_t>(memsearch8ri, Init_memsearch8ri, memsearch8ri_f);
  expect_first_call_selects<int16_t>(memsearch16ri, Init_memsearch16ri, memsearch16ri_f);
  expect_first_call_selects<int32_t>(memsearch32ri, Init_memsearch32ri, memsearch32ri_f);
  expect_first_call_selects<int64_t>(memsearch64ri, Init_memsearch64ri, memsearch64ri_f);
}

}  // namespace
