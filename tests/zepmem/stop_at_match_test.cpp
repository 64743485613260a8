// SPDX-License-Identifier: MIT
// Every search entry stops at its first match as memchr does: with the match
// in the last readable block before an inaccessible page and a count far
// beyond that page, up to 2^32 - 1, it returns the match and reads nothing
// of the next page. The data end at the guard and start at every placement
// that a few hundred bytes give, so the match falls at every position of the
// last block and every place in the scan's steps.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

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

template <typename Fn, size_t N, typename Each>
void each_entry(const char *family, Fn *const (&table)[N], Each each) {
  for (const auto &f : implementations(table)) {
    const std::string name = std::string(family) + " " + f.name;
    SCOPED_TRACE(name);
    each(f.fn, name);
    if (testing::Test::HasFatalFailure()) return;
  }
}

template <typename T, typename Fn, size_t N>
void value_family(const char *family, Fn *const (&table)[N]) {
  each_entry(family, table, [](Fn *f, const std::string &name) {
    expect_stops<T>(name, T(0), T(0x7f), [f](T *p, u32 n) { return f(p, T(0x7f), n); });
  });
}

TEST(StopsAtMatch, ValueSearches) {
  value_family<Byte>("memsearch8", memsearch8_f);
  value_family<Word>("memsearch16", memsearch16_f);
  value_family<u32>("memsearch32", memsearch32_f);
  value_family<u64>("memsearch64", memsearch64_f);
}

// Bounds 10 .. 20 with a background just outside them, below for the
// unsigned and signed kinds alike.
template <typename T, typename Fn, size_t N>
void range_family(const char *family, Fn *const (&table)[N]) {
  each_entry(family, table, [](Fn *f, const std::string &name) {
    expect_stops<T>(name, T(9), T(20), [f](T *p, u32 n) { return f(p, T(10), T(20), n); });
    expect_stops<T>(name, T(21), T(10), [f](T *p, u32 n) { return f(p, T(10), T(20), n); });
  });
}

TEST(StopsAtMatch, RangeSearches) {
  range_family<uint8_t>("memsearch8r", memsearch8r_f);
  range_family<uint16_t>("memsearch16r", memsearch16r_f);
  range_family<uint32_t>("memsearch32r", memsearch32r_f);
  range_family<uint64_t>("memsearch64r", memsearch64r_f);
  range_family<int8_t>("memsearch8ri", memsearch8ri_f);
  range_family<int16_t>("memsearch16ri", memsearch16ri_f);
  range_family<int32_t>("memsearch32ri", memsearch32ri_f);
  range_family<int64_t>("memsearch64ri", memsearch64ri_f);
}

// The field is bits 1 .. 3; every other bit of the elements is set, so a
// search that forgets the mask matches nothing.
template <typename T>
constexpr T k_field_mask = T(7u << 1);
template <typename T>
constexpr T k_field_background = T(~k_field_mask<T>);  // field 0

template <typename T, typename Fn, size_t N>
void field_family(const char *family, Fn *const (&table)[N]) {
  each_entry(family, table, [](Fn *f, const std::string &name) {
    const T hit = T(k_field_background<T> | T(5u << 1));
    expect_stops<T>(name, k_field_background<T>, hit,
                    [f](T *p, u32 n) { return f(p, T(5), 1, 3, n); });
  });
}

template <typename T, typename Fn, size_t N>
void field_range_family(const char *family, Fn *const (&table)[N]) {
  each_entry(family, table, [](Fn *f, const std::string &name) {
    const T hit = T(k_field_background<T> | T(3u << 1));
    expect_stops<T>(name, k_field_background<T>, hit,
                    [f](T *p, u32 n) { return f(p, T(2), T(5), 1, 3, n); });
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

TEST(StopsAtMatch, BitFieldSearches) {
  field_family<Byte>("bitmapsearch8", bitmapsearch8_f);
  field_family<Word>("bitmapsearch16", bitmapsearch16_f);
  field_family<u32>("bitmapsearch32", bitmapsearch32_f);
  field_family<u64>("bitmapsearch64", bitmapsearch64_f);
  field_range_family<Byte>("bitmapsearch8r", bitmapsearch8r_f);
  field_range_family<Word>("bitmapsearch16r", bitmapsearch16r_f);
  field_range_family<u32>("bitmapsearch32r", bitmapsearch32r_f);
  field_range_family<u64>("bitmapsearch64r", bitmapsearch64r_f);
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

}  // namespace
