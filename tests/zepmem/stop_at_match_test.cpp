// SPDX-License-Identifier: MIT
// Every search entry stops at its first match as memchr does: with the match
// in the last readable block before an inaccessible page and a count far
// beyond that page, up to 2^32 - 1, it returns the match and reads nothing
// of the next page. The data end at the guard and start at every placement
// that a few hundred bytes give, so the match falls at every position of the
// last block and every place in the scan's steps.
//
// Each search also gives what a plain loop gives for arrays that start in the
// last 64 bytes of a page and run on into the next, readable one: the wide
// scans take a narrower path from such starts up to the page's end.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::GuardedPages;
using zep::test::implementations;

constexpr u32 k_far_counts[] = {1u, 4096u, 1u << 20, 0x80000000u, 0xFFFFFFFFu};
constexpr u32 k_span_bytes = 520;  // every start modulo the scan's step and more

// call(p, n) searches n elements from p; the L elements before the guard
// hold `background` except one `hit` at each position of the last 16 bytes.
// The count is L itself and L plus each of k_far_counts (cut at 2^32 - 1).
template <typename T, typename Call>
void expect_stops(const std::string &name, T background, T hit, Call call) {
  GuardedPages g(8192);
  constexpr u32 per_block = 16 / sizeof(T);
  for (u32 len = 1; len <= k_span_bytes / sizeof(T); ++len) {
    T *p = g.ending_at_guard<T>(len);
    for (u32 k = 0; k < len; ++k) p[k] = background;
    for (u32 at = len > per_block ? len - per_block : 0; at < len; ++at) {
      p[at] = hit;
      for (u64 extra : {u64{0}, u64{k_far_counts[0]}, u64{k_far_counts[1]}, u64{k_far_counts[2]},
                        u64{k_far_counts[3]}, u64{k_far_counts[4]}}) {
        const u32 n = static_cast<u32>(len + extra > 0xFFFFFFFFu ? 0xFFFFFFFFu : len + extra);
        ASSERT_EQ(static_cast<const void *>(p + at), call(p, n))
            << name << ": " << len << " elements before the guard, match at " << at << ", count "
            << n;
      }
      p[at] = background;
    }
  }
}

// The search sweep above as the families below take it.
struct StopsBeforeTheGuard {
  template <typename T, typename Call>
  void operator()(const std::string &name, T background, T hit, Call call) const {
    expect_stops<T>(name, background, hit, call);
  }
};

// ---- arrays running on into a readable page ---------------------------------

constexpr u32 k_page = 4096;

// An array `before` bytes long up to the boundary between two readable pages,
// ending `end` bytes after that boundary (negative: before it).
struct PageCase {
  u32 before;
  long end;
  const char *match;
};

std::ostream &operator<<(std::ostream &os, const PageCase &c) {
  return os << "starting " << c.before << " bytes before the page boundary, ending " << c.end
            << " bytes after it, match " << c.match;
}

// Two readable pages, then the guard. The arrays start at every element
// offset in the last 64 bytes before the boundary between the pages and end
// before it, at it, just after it, one to a few blocks after it or at the
// guard. A match lies nowhere, just before the boundary or just after it
// (each with a second one at the last element), or at the last element only.
// each(p, n, case) checks one array.
template <typename T, typename Each>
void across_the_boundary(T background, T hit, Each each) {
  constexpr long s = sizeof(T);
  GuardedPages g(2 * k_page);
  std::fill(g.starting_after_guard<T>(), g.ending_at_guard<T>(0), background);
  T *const boundary = g.starting_after_guard<T>(k_page);
  for (u32 head = 1; head * s <= 64; ++head) {  // elements before the boundary
    T *const p = boundary - head;
    const u32 before = static_cast<u32>(head * s);
    for (long end : {-s, 0L, s, 24L, 32L, 40L, 104L, 296L, long{k_page} - 56, long{k_page}}) {
      if (before + end <= 0) continue;
      const u32 n = static_cast<u32>((before + end) / s);
      constexpr u32 k_none = ~0u;
      const struct {
        const char *name;
        u32 at;
      } matches[] = {{"none", k_none},
                     {"just before the boundary", head - 1},
                     {"just after the boundary", head},
                     {"at the last element only", n - 1}};
      for (const auto &m : matches) {
        if (m.at != k_none && m.at >= n) continue;
        if (m.at != k_none) p[m.at] = p[n - 1] = hit;
        each(p, n, PageCase{before, end, m.name});
        p[n - 1] = background;
        if (m.at != k_none) p[m.at] = background;
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// The first-match sweep over those arrays: the background never matches,
// every hit does, so the plain loop looks for the first hit.
struct RunsIntoTheNextPage {
  template <typename T, typename Call>
  void operator()(const std::string &name, T background, T hit, Call call) const {
    across_the_boundary<T>(background, hit, [&](T *p, u32 n, const PageCase &c) {
      const T *first = std::find(p, p + n, hit);
      ASSERT_EQ(first == p + n ? nullptr : first, call(p, n)) << name << ": " << c;
    });
  }
};

template <typename Fn, size_t N, typename Each>
void each_entry(const char *family, Fn *const (&table)[N], Each each) {
  for (const auto &f : implementations(table)) {
    const std::string name = std::string(family) + " " + f.name;
    SCOPED_TRACE(name);
    each(f.fn, name);
    if (testing::Test::HasFatalFailure()) return;
  }
}

template <typename T, typename Fn, size_t N, typename Check>
void value_family(const char *family, Fn *const (&table)[N], Check check) {
  each_entry(family, table, [check](Fn *f, const std::string &name) {
    check(name, T(0), T(0x7f), [f](T *p, u32 n) { return f(p, T(0x7f), n); });
  });
}

template <typename Check>
void value_searches(Check check) {
  value_family<Byte>("memsearch8", memsearch8_f, check);
  value_family<Word>("memsearch16", memsearch16_f, check);
  value_family<u32>("memsearch32", memsearch32_f, check);
  value_family<u64>("memsearch64", memsearch64_f, check);
}

TEST(StopsAtMatch, ValueSearches) { value_searches(StopsBeforeTheGuard{}); }

// Bounds 10 .. 20 with a background just outside them, below for the
// unsigned and signed kinds alike; bounds -3 .. -1 with a background of 0,
// below them unsigned and above them signed.
template <typename T, typename Fn, size_t N, typename Check>
void range_family(const char *family, Fn *const (&table)[N], Check check) {
  each_entry(family, table, [check](Fn *f, const std::string &name) {
    check(name, T(9), T(20), [f](T *p, u32 n) { return f(p, T(10), T(20), n); });
    check(name, T(21), T(10), [f](T *p, u32 n) { return f(p, T(10), T(20), n); });
    check(name, T(0), T(-2), [f](T *p, u32 n) { return f(p, T(-3), T(-1), n); });
  });
}

template <typename Check>
void range_searches(Check check) {
  range_family<uint8_t>("memsearch8r", memsearch8r_f, check);
  range_family<uint16_t>("memsearch16r", memsearch16r_f, check);
  range_family<uint32_t>("memsearch32r", memsearch32r_f, check);
  range_family<uint64_t>("memsearch64r", memsearch64r_f, check);
  range_family<int8_t>("memsearch8ri", memsearch8ri_f, check);
  range_family<int16_t>("memsearch16ri", memsearch16ri_f, check);
  range_family<int32_t>("memsearch32ri", memsearch32ri_f, check);
  range_family<int64_t>("memsearch64ri", memsearch64ri_f, check);
}

TEST(StopsAtMatch, RangeSearches) { range_searches(StopsBeforeTheGuard{}); }

// The field is bits 1 .. 3; every other bit of the elements is set, so a
// search that forgets the mask matches nothing.
template <typename T>
constexpr T k_field_mask = T(7u << 1);
template <typename T>
constexpr T k_field_background = T(~k_field_mask<T>);  // field 0

template <typename T, typename Fn, size_t N, typename Check>
void field_family(const char *family, Fn *const (&table)[N], Check check) {
  each_entry(family, table, [check](Fn *f, const std::string &name) {
    const T hit = T(k_field_background<T> | T(5u << 1));
    check(name, k_field_background<T>, hit, [f](T *p, u32 n) { return f(p, T(5), 1, 3, n); });
  });
}

template <typename T, typename Fn, size_t N, typename Check>
void field_range_family(const char *family, Fn *const (&table)[N], Check check) {
  each_entry(family, table, [check](Fn *f, const std::string &name) {
    const T hit = T(k_field_background<T> | T(3u << 1));
    check(name, k_field_background<T>, hit, [f](T *p, u32 n) { return f(p, T(2), T(5), 1, 3, n); });
  });
}

// The `s` kind searches through the value-search slot of its width: the
// slot is set to each entry of that table in turn.
template <typename T, typename Fn, size_t N, typename Slot, size_t M>
void field_whole_family(const char *family, Fn *const (&table)[N], Slot *&slot,
                        Slot *const (&values)[M], Slot *selector) {
  for (const auto &v : implementations(values)) {
    slot = v.fn;
    each_entry(family, table, [&v](Fn *f, const std::string &name) {
      expect_stops<T>(name + " over value " + v.name, T(0), T(5),
                      [f](T *p, u32 n) { return f(p, T(5u << 1), 1, 3, n); });
    });
  }
  slot = selector;
}

template <typename Check>
void field_searches(Check check) {
  field_family<Byte>("bitmapsearch8", bitmapsearch8_f, check);
  field_family<Word>("bitmapsearch16", bitmapsearch16_f, check);
  field_family<u32>("bitmapsearch32", bitmapsearch32_f, check);
  field_family<u64>("bitmapsearch64", bitmapsearch64_f, check);
  field_range_family<Byte>("bitmapsearch8r", bitmapsearch8r_f, check);
  field_range_family<Word>("bitmapsearch16r", bitmapsearch16r_f, check);
  field_range_family<u32>("bitmapsearch32r", bitmapsearch32r_f, check);
  field_range_family<u64>("bitmapsearch64r", bitmapsearch64r_f, check);
}

TEST(StopsAtMatch, BitFieldSearches) {
  field_searches(StopsBeforeTheGuard{});
  field_whole_family<Byte>("bitmapsearch8s", bitmapsearch8s_f, memsearch8, memsearch8_f,
                           Init_memsearch8);
  field_whole_family<Word>("bitmapsearch16s", bitmapsearch16s_f, memsearch16, memsearch16_f,
                           Init_memsearch16);
  field_whole_family<u32>("bitmapsearch32s", bitmapsearch32s_f, memsearch32, memsearch32_f,
                          Init_memsearch32);
  field_whole_family<u64>("bitmapsearch64s", bitmapsearch64s_f, memsearch64, memsearch64_f,
                          Init_memsearch64);
}

// A needle whose last byte is the last readable one, after a haystack of
// near misses, with the bound far beyond; over every entry of memsearch8,
// through which the substring search finds its candidates.
TEST(StopsAtMatch, SubstringSearchOverEveryByteSearch) {
  GuardedPages g(8192);
  const auto strnstr_entries = implementations(StrnStr_f);
  for (const auto &v : implementations(memsearch8_f)) {
    memsearch8 = v.fn;
    for (const char *needle : {"x", "xy", "xyz"}) {
      const u32 nl = static_cast<u32>(strlen(needle));
      for (u32 len = nl; len <= k_span_bytes; ++len) {
        char *h = reinterpret_cast<char *>(g.ending_at_guard(len));
        // Near misses: "xaa" before "xy", "xya" before "xyz".
        for (u32 i = 0; i < len; ++i) h[i] = i % 3 < nl - 1 ? needle[i % 3] : 'a';
        memcpy(h + len - nl, needle, nl);
        for (u32 n : {len, len + 1, 0xFFFFFFFFu})
          for (const auto &f : strnstr_entries)
            ASSERT_EQ(h + len - nl, f(h, needle, n))
                << f.name << " over memsearch8 " << v.name << ", needle " << needle << ", " << len
                << " bytes before the guard, bound " << n;
      }
    }
  }
  memsearch8 = Init_memsearch8;
}

// Lengths stop at their terminator, put at each position of the last block.
template <typename T, typename Fn, size_t N>
void length_family(const char *family, Fn *const (&table)[N]) {
  each_entry(family, table, [](Fn *f, const std::string &name) {
    GuardedPages g(4096);
    constexpr u32 per_block = 16 / sizeof(T);
    for (u32 len = 1; len <= 256 / sizeof(T); ++len) {
      T *p = g.ending_at_guard<T>(len);
      for (u32 at = len > per_block ? len - per_block : 0; at < len; ++at) {
        for (u32 k = 0; k < len; ++k) p[k] = k == at ? T(0) : T(k % 200 + 1);
        ASSERT_EQ(at, f(p)) << name << ": " << len << " elements, terminator at " << at;
      }
    }
  });
}

TEST(StopsAtMatch, Lengths) {
  length_family<Byte>("memlen8", memlen8_f);
  length_family<Word>("memlen16", memlen16_f);
  length_family<u32>("memlen32", memlen32_f);
  length_family<u64>("memlen64", memlen64_f);
}

// The first-match tables against the plain loop on arrays that run on into
// the next page.
TEST(AcrossPages, ValueSearches) { value_searches(RunsIntoTheNextPage{}); }
TEST(AcrossPages, RangeSearches) { range_searches(RunsIntoTheNextPage{}); }
TEST(AcrossPages, BitFieldSearches) { field_searches(RunsIntoTheNextPage{}); }

// Every position the plain loop finds, and nothing written after them.
TEST(AcrossPages, Positions) {
  constexpr u32 k_canary = 0xDEADBEEF;
  std::vector<u32> want, got;
  for (const auto &f : implementations(memsearch8a_f)) {
    across_the_boundary<Byte>(0, 0x7f, [&](const Byte *p, u32 n, const PageCase &c) {
      want.clear();
      for (u32 k = 0; k < n; ++k)
        if (p[k] == 0x7f) want.push_back(k);
      got.assign(n + 1, k_canary);
      const u32 m = f(got.data(), p, 0x7f, n);
      ASSERT_EQ(want.size(), m) << f.name << ": " << c;
      ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << f.name << ": " << c;
      ASSERT_TRUE(std::all_of(got.begin() + m, got.end(), [&](u32 x) { return x == k_canary; }))
          << f.name << " wrote past the positions: " << c;
    });
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
