// SPDX-License-Identifier: MIT
// Block searches: the fifteen families whose portable entry scans in blocks
// (memsearch64, memsearch16r .. memsearch64ri and the plain and range
// bit-field searches). Every table entry against a plain loop around the
// block size, a match at every position of a block, a match just before an
// inaccessible page with a count far beyond it, and wide arrays that break
// the alignment rule.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "support/guarded.h"
#include "support/search_sweep.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::detail::k_block_bytes;
using zep::test::GuardedPages;
using zep::test::SweepShape;

// Elements are copied in and out, so that arrays breaking the alignment rule
// are handled as defined behaviour too.
template <typename T>
T element(const T *p, u32 k) {
  T v;
  memcpy(&v, reinterpret_cast<const Byte *>(p) + size_t{k} * sizeof(T), sizeof v);
  return v;
}
template <typename T>
void set_element(T *p, u32 k, T v) {
  memcpy(reinterpret_cast<Byte *>(p) + size_t{k} * sizeof(T), &v, sizeof v);
}

// The oracle: the first of n elements that passes, one by one.
template <typename T, typename Pass>
const T *first_passing(const T *p, u32 n, Pass pass) {
  for (u32 k = 0; k < n; ++k)
    if (pass(element(p, k))) return p + k;
  return nullptr;
}

template <typename T>
constexpr u32 per_block() {
  return k_block_bytes / sizeof(T);
}

// One search of a family: its table, how an entry is called, which elements
// pass, elements that do not (cycled as the filling) and one that does (for
// an empty range, one that does not: nothing may be found).
template <typename T, typename Fn, size_t N, typename Call, typename Pass>
struct Search {
  Fn *const (&table)[N];
  std::string what;
  Call call;  // call(entry, p, n)
  Pass pass;  // pass(x)
  std::vector<T> outside;
  T hit;
};

template <typename T, typename Fn, size_t N, typename Call, typename Pass>
Search<T, Fn, N, Call, Pass> search(Fn *const (&table)[N], std::string what, Call call, Pass pass,
                                    std::vector<T> outside, T hit) {
  return {table, std::move(what), call, pass, std::move(outside), hit};
}

// ---- the searches ------------------------------------------------------------

// Values near a and b: one step either side, the other half flipped or moved
// by one (64 bits: differing only in the high or only in the low half), the
// extremes and some random ones.
template <typename T>
std::vector<T> near_values(T a, T b, std::mt19937_64 &rng) {
  using U = std::make_unsigned_t<T>;
  using L = std::numeric_limits<T>;
  std::vector<T> c = {L::min(), L::max(), T(0), T(-1), T(1)};
  for (T x : {a, b}) {
    for (U d : {U(1), U(2), U(255), U(256)}) {
      c.push_back(T(U(x) + d));
      c.push_back(T(U(x) - d));
    }
    c.push_back(T(U(x) ^ (U(1) << (8 * sizeof(T) - 1))));
    if constexpr (sizeof(T) == 8) {
      for (U d : {U(1) << 32, U(0xFFFFFFFF), U(5) << 32}) {
        c.push_back(T(U(x) + d));
        c.push_back(T(U(x) - d));
        c.push_back(T(U(x) ^ d));
      }
    }
  }
  for (int k = 0; k < 24; ++k) c.push_back(static_cast<T>(rng()));
  return c;
}

template <typename T, typename Visit>
void visit_value_searches(Visit &visit) {
  constexpr T v = 0x800000017FFFFFFEull;  // halves that differ, the sign bit set
  std::mt19937_64 rng(64);
  std::vector<T> outside;
  for (T x : near_values<T>(v, v, rng))
    if (x != v) outside.push_back(x);
  visit(search(
      memsearch64_f, "memsearch64", [](auto *f, const T *p, u32 n) { return f(p, v, n); },
      [](T x) { return x == v; }, outside, v));
}

template <typename T>
std::vector<std::pair<T, T>> bounds_for() {
  using L = std::numeric_limits<T>;
  std::vector<std::pair<T, T>> b;
  if constexpr (std::is_signed_v<T>) {
    b = {{T(-5), T(7)}, {T(-1), T(-1)},       {T(7), T(-5)},    {T(L::min() + 1), L::max()},
         {T(0), T(0)},  {L::min(), L::min()}, {T(-300), T(100)}};
    if constexpr (sizeof(T) == 8)
      b.push_back({T(-(int64_t{1} << 32) - 3), T((int64_t{1} << 32) + 3)});
  } else {
    b = {{T(3), T(300)},          {T(40), T(40)},       {T(300), T(3)},
         {T(0), T(L::max() - 1)}, {L::max(), L::max()}, {T(L::max() / 2 - 9), T(L::max() / 2 + 9)}};
    if constexpr (sizeof(T) == 8) {
      b.push_back({T(0xFFFFFFF0u), T(0x10000000Full)});  // across the halves
      b.push_back({T(0x100000005ull), T(0x300000002ull)});
    }
  }
  return b;
}

template <typename T, typename Fn, size_t N, typename Visit>
void visit_range_searches(Fn *const (&table)[N], const char *name, Visit &visit) {
  std::mt19937_64 rng(sizeof(T) + (std::is_signed_v<T> ? 10 : 0));
  for (auto [lo, hi] : bounds_for<T>()) {
    auto pass = [lo = lo, hi = hi](T x) { return lo <= x && x <= hi; };
    std::vector<T> outside, inside;
    for (T x : near_values<T>(lo, hi, rng)) (pass(x) ? inside : outside).push_back(x);
    const T hit = inside.empty() ? lo : inside[inside.size() / 2];
    visit(search(
        table, std::string(name) + " " + std::to_string(+lo) + " .. " + std::to_string(+hi),
        [lo = lo, hi = hi](auto *f, const T *p, u32 n) { return f(p, lo, hi, n); }, pass, outside,
        hit));
  }
}

struct Field {
  Byte offset, width;
};

u64 low_bits(u64 x, unsigned w) { return w >= 64 ? x : x & ((u64{1} << w) - 1); }

// Each width: whole elements, a field at the top, at the bottom and inside;
// 64 bits also fields within the low half, across the halves (up to 32 bits
// and wider) and within the high half.
template <typename T>
std::vector<Field> fields_for() {
  constexpr Byte W = 8 * sizeof(T);
  std::vector<Field> f = {{0, W}, {Byte(W - 1), 1}, {0, 1}, {3, Byte(W / 2)}, {1, Byte(W - 1)}};
  if constexpr (W == 64)
    for (Field x :
         std::vector<Field>{{3, 20}, {20, 32}, {4, 32}, {31, 2}, {40, 10}, {32, 32}, {4, 40}})
      f.push_back(x);
  return f;
}

// Elements with random bits outside the field and the field value fv.
template <typename T>
T with_field(std::mt19937_64 &rng, Field f, u64 fv) {
  const u64 m = low_bits(~u64{0}, f.width) << f.offset;
  return static_cast<T>((rng() & ~m) | (low_bits(fv, f.width) << f.offset));
}

template <typename T, typename Fn, size_t N, typename FnR, size_t NR, typename Visit>
void visit_field_searches(Fn *const (&plain)[N], FnR *const (&ranges)[NR], const char *name,
                          Visit &visit) {
  std::mt19937_64 rng(100 + sizeof(T));
  for (Field f : fields_for<T>()) {
    const u64 top = low_bits(~u64{0}, f.width);
    auto field = [f](T x) { return low_bits(u64(x) >> f.offset, f.width); };
    // Bits above the width in the arguments are ignored.
    auto arg = [&](u64 fv) { return static_cast<T>(fv | (f.width < 64 ? rng() << f.width : 0)); };
    const std::string where =
        " offset " + std::to_string(f.offset) + " width " + std::to_string(f.width);

    const u64 v = low_bits(rng(), f.width);
    std::vector<T> outside;
    for (int k = 0; k < 24; ++k) {
      const u64 other = low_bits(v + 1 + rng() % top, f.width);  // never v
      outside.push_back(with_field<T>(rng, f, other));
    }
    const T v_arg = arg(v);
    visit(search(
        plain, std::string(name) + where,
        [v_arg, f](auto *e, const T *p, u32 n) { return e(p, v_arg, f.offset, f.width, n); },
        [field, v](T x) { return field(x) == v; }, outside, with_field<T>(rng, f, v)));

    // A range inside the field's values, one value, and an empty one.
    u64 a = low_bits(rng(), f.width), b = low_bits(rng(), f.width);
    if (a > b) std::swap(a, b);
    if (a == 0 && b == top) b = top - 1;
    const u64 e = b < top ? b : b - 1;
    for (auto [lo, hi] : std::vector<std::pair<u64, u64>>{{a, b}, {b, b}, {e + 1, e}}) {
      std::vector<T> out;
      for (u64 fv : {lo - 1, hi + 1, u64{0}, top, rng(), rng(), rng(), rng()}) {
        fv = low_bits(fv, f.width);
        if (!(lo <= fv && fv <= hi)) out.push_back(with_field<T>(rng, f, fv));
      }
      if (out.empty()) continue;
      const T lo_arg = arg(lo), hi_arg = arg(hi);
      visit(search(
          ranges,
          std::string(name) + "r" + where + " fields " + std::to_string(lo) + " .. " +
              std::to_string(hi),
          [lo_arg, hi_arg, f](auto *e, const T *p, u32 n) {
            return e(p, lo_arg, hi_arg, f.offset, f.width, n);
          },
          [field, lo = lo, hi = hi](T x) { return lo <= field(x) && field(x) <= hi; }, out,
          with_field<T>(rng, f, lo <= hi ? hi : lo)));
    }
  }
}

// Every search of the fifteen families.
template <typename Visit>
void for_each_search(Visit visit) {
  visit_value_searches<u64>(visit);
  visit_range_searches<uint16_t>(memsearch16r_f, "memsearch16r", visit);
  visit_range_searches<int16_t>(memsearch16ri_f, "memsearch16ri", visit);
  visit_range_searches<uint32_t>(memsearch32r_f, "memsearch32r", visit);
  visit_range_searches<int32_t>(memsearch32ri_f, "memsearch32ri", visit);
  visit_range_searches<uint64_t>(memsearch64r_f, "memsearch64r", visit);
  visit_range_searches<int64_t>(memsearch64ri_f, "memsearch64ri", visit);
  visit_field_searches<Byte>(bitmapsearch8_f, bitmapsearch8r_f, "bitmapsearch8", visit);
  visit_field_searches<Word>(bitmapsearch16_f, bitmapsearch16r_f, "bitmapsearch16", visit);
  visit_field_searches<u32>(bitmapsearch32_f, bitmapsearch32r_f, "bitmapsearch32", visit);
  visit_field_searches<u64>(bitmapsearch64_f, bitmapsearch64r_f, "bitmapsearch64", visit);
}

template <typename S>
using element_of = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<S>().hit)>>;

// ---- the tests -----------------------------------------------------------------

// Counts around the first three multiples of a block, at every start offset
// of a block's width (so every head length), with a match in every 16-byte
// part of the array: the head, each block, the tail, the last element.
template <typename T>
SweepShape block_sweep() {
  SweepShape s;
  for (u32 k = 1; k <= 3; ++k)
    for (u32 n = k * per_block<T>() - 1; n <= k * per_block<T>() + 1; ++n) s.counts.push_back(n);
  for (u32 n : {0u, 1u, per_block<T>() / 2}) s.counts.push_back(n);
  s.window = k_block_bytes;
  s.every_block = true;
  return s;
}

TEST(BlockSearch, EveryEntryMatchesAPlainLoopAroundTheBlockSize) {
  for_each_search([](const auto &s) {
    using T = element_of<decltype(s)>;
    const SweepShape shape = block_sweep<T>();
    for (const auto &f : zep::test::implementations(s.table)) {
      SCOPED_TRACE(testing::Message() << f.name << " of " << s.what);
      zep::test::sweep_search<T>([&](const T *p, u32 n) { return s.call(f.fn, p, n); },
                                 [&](const T *p, u32 n) { return first_passing(p, n, s.pass); },
                                 [&](u32 k) { return s.outside[k % s.outside.size()]; }, s.hit,
                                 shape);
      if (testing::Test::HasFatalFailure()) return;
    }
  });
}

// A match at each position of three blocks, the next element matching as
// well: the lower one is found wherever it lies in its block.
TEST(BlockSearch, FindsTheLowerMatchAtEveryPositionOfABlock) {
  for_each_search([](const auto &s) {
    using T = element_of<decltype(s)>;
    const u32 n = 3 * per_block<T>();
    GuardedPages g(2 * k_block_bytes + (n + 1) * sizeof(T));
    // Blocks are found from the array's address, so start on a block boundary
    // and one element past it (a head of all but one element of a block).
    const size_t skip =
        (k_block_bytes - reinterpret_cast<uintptr_t>(g.begin()) % k_block_bytes) % k_block_bytes;
    for (size_t head : {size_t{0}, sizeof(T)}) {
      T *p = g.starting_after_guard<T>(skip + head);
      for (u32 k = 0; k < n; ++k) p[k] = s.outside[k % s.outside.size()];
      for (u32 at = 0; at < n; ++at) {
        const T before = p[at], next = p[at + 1];
        p[at] = p[at + 1] = s.hit;
        const T *want = first_passing(p, n, s.pass);
        for (const auto &f : zep::test::implementations(s.table))
          ASSERT_EQ(want, s.call(f.fn, p, n))
              << f.name << " of " << s.what << ", hit at " << at << ", head " << head;
        p[at] = before;
        p[at + 1] = next;
      }
    }
  });
}

// The portable entry must read no further than the block holding the match,
// as glibc's memchr does: with the match in the last block before an
// inaccessible page, counts far beyond the readable elements still return it.
TEST(BlockSearch, StopsInTheBlockOfTheMatchBeforeAnInaccessiblePage) {
  for_each_search([](const auto &s) {
    using T = element_of<decltype(s)>;
    if (!s.pass(s.hit)) return;  // an empty range: there is nothing to stop at
    constexpr u32 b = per_block<T>();
    GuardedPages g(8 * k_block_bytes);
    const u32 room = static_cast<u32>(g.size() / sizeof(T));
    T *const end = g.ending_at_guard<T>(0);
    // Arrays from a few blocks before the guard, or from inside the last block.
    for (u32 len : {1u, b / 2, b, b + 3, 3 * b + 5, room}) {
      T *p = end - len;
      for (u32 k = 0; k < len; ++k) p[k] = s.outside[k % s.outside.size()];
      // The match in the last block: its first element, inside, the last one.
      for (u32 back : {std::min(len, b), std::min(len, b / 2 + 1), 1u}) {
        const u32 at = len - back;
        p[at] = s.hit;
        for (const auto &f : zep::test::implementations(s.table))
          for (u32 n : {len + 1, u32{1} << 31, ~u32{0}})
            ASSERT_EQ(p + at, s.call(f.fn, p, n))
                << f.name << " of " << s.what << ", " << len << " readable elements, hit at " << at
                << ", count " << n;
        p[at] = s.outside[at % s.outside.size()];
      }
    }
  });
}

// Outside the contract, but kept: a wide array that does not start at a
// multiple of its element size is searched one element at a time.
TEST(BlockSearch, WideArraysBreakingTheAlignmentRuleAreStillSearched) {
  for_each_search([](const auto &s) {
    using T = element_of<decltype(s)>;
    if constexpr (sizeof(T) > 1) {
      const u32 n = 3 * per_block<T>() + 7;
      GuardedPages g(n * sizeof(T) + 2 * k_block_bytes);
      for (size_t mis = 1; mis < sizeof(T); ++mis) {
        T *p = reinterpret_cast<T *>(g.begin() + k_block_bytes + mis);
        for (u32 k = 0; k < n; ++k) set_element(p, k, s.outside[k % s.outside.size()]);
        for (u32 at : {n, 0u, per_block<T>() - 1, per_block<T>() + 2, n - 1}) {
          if (at < n) set_element(p, at, s.hit);
          const T *want = first_passing(p, n, s.pass);
          for (const auto &f : zep::test::implementations(s.table))
            ASSERT_EQ(want, s.call(f.fn, p, n))
                << f.name << " of " << s.what << ", " << mis << " bytes off, hit at " << at;
          if (at < n) set_element(p, at, s.outside[at % s.outside.size()]);
        }
      }
    }
  });
}

}  // namespace
