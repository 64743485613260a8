// SPDX-License-Identifier: MIT
// Value search, all positions of a byte, lengths and bounded substring
// search: every table entry against one oracle on guarded pages, the edge
// cases the sweeps do not reach, and each slot's first call.
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/search_sweep.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::GuardedPages;
using zep::test::implementations;
using zep::test::sweep_search;

template <typename Fn, size_t N>
bool slot_is_entry(Fn *slot, Fn *const (&table)[N]) {
  return std::find(std::begin(table), std::end(table), slot) != std::end(table);
}

// Values that differ from hit in exactly one byte: a compare at the wrong
// width, or across element boundaries, would take them for a match.
template <typename T>
T near_miss(T hit, u32 k) {
  const u32 byte = (k * 5u) % sizeof(T);
  const u32 bit = (k * 3u) % 8u;
  return static_cast<T>(hit ^ (T(1) << (8 * byte + bit)));
}

template <typename T>
const T *find_plain(const T *p, T v, u32 n) {
  const T *e = std::find(p, p + n, v);
  return e == p + n ? nullptr : e;
}

template <typename T, typename Fn, size_t N>
void sweep_value_table(Fn *const (&table)[N], T hit,
                       const zep::test::SweepShape &shape = zep::test::full_sweep()) {
  for (const auto &f : implementations(table)) {
    SCOPED_TRACE(testing::Message() << f.name << " of the " << 8 * sizeof(T) << "-bit table");
    auto oracle = [hit](const T *p, u32 n) -> const void * {
      if constexpr (sizeof(T) == 1)
        return memchr(p, hit, n);
      else
        return find_plain(p, hit, n);
    };
    sweep_search<T>([&](const T *p, u32 n) { return f(p, hit, n); }, oracle,
                    [hit](u32 k) { return near_miss(hit, k); }, hit, shape);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(ValueSearch, EveryEntryMatchesItsOracle) {
  sweep_value_table<Byte>(memsearch8_f, 0xA5);
  sweep_value_table<Word>(memsearch16_f, 0x80A5);
  sweep_value_table<u32>(memsearch32_f, 0x8000A501u);
  sweep_value_table<u64>(memsearch64_f, 0x80000000000A5001ull);
}

TEST(ValueSearch, EveryEntryAroundEachStepOfBlocks) {
  using zep::test::step_sweep;
  sweep_value_table<Byte>(memsearch8_f, 0xA5, step_sweep<Byte>());
  sweep_value_table<Word>(memsearch16_f, 0x80A5, step_sweep<Word>());
  sweep_value_table<u32>(memsearch32_f, 0x8000A501u, step_sweep<u32>());
}

TEST(ValueSearch, ZeroValueAndAllOnesAreOrdinaryValues) {
  alignas(16) Byte b[64];
  for (const auto &f : implementations(memsearch8_f)) {
    memset(b, 0xFF, sizeof b);
    b[45] = 0;
    EXPECT_EQ(b + 45, f(b, 0, 64)) << f.name;
    memset(b, 0, sizeof b);
    b[50] = 0xFF;
    EXPECT_EQ(b + 50, f(b, 0xFF, 64)) << f.name;
  }
}

TEST(ValueSearch, CountZeroReadsNothing) {
  for (const auto &f : implementations(memsearch8_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 0)) << f.name;
  for (const auto &f : implementations(memsearch16_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 0)) << f.name;
  for (const auto &f : implementations(memsearch32_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 0)) << f.name;
  for (const auto &f : implementations(memsearch64_f))
    EXPECT_EQ(nullptr, f(nullptr, 0, 0)) << f.name;
}

// Bytes 1 and 2 together read as 0x0100, but they belong to two elements.
TEST(ValueSearch, HalfwordsStraddlingTwoElementsNeverMatch) {
  alignas(16) Word w[48];
  for (Word &x : w) x = 0x0001;
  for (const auto &f : implementations(memsearch16_f)) {
    w[2] = 0x0100;
    EXPECT_EQ(w + 2, f(w, 0x0100, 3)) << f.name;
    w[2] = 0x0001;
    w[40] = 0x0100;
    EXPECT_EQ(w + 40, f(w, 0x0100, 48)) << f.name;  // through the blocks
    w[40] = 0x0001;
    EXPECT_EQ(nullptr, f(w, 0x0100, 48)) << f.name;
  }
}

// ---- all positions of a byte -------------------------------------------------

// Every entry over the given counts at every start offset, on guarded pages,
// with about one byte in one_in matching.
void sweep_positions(const std::vector<u32> &counts, unsigned one_in) {
  const u32 kCanary = 0xDEADBEEF;
  GuardedPages g(4096 + 17 + 128);
  std::mt19937 rng(8);
  for (const auto &f : implementations(memsearch8a_f)) {
    for (u32 n : counts) {
      for (int layout = 0; layout < 2; ++layout) {
        for (u32 off = 0; off < 64; ++off) {
          Byte *p = layout == 0 ? g.starting_after_guard(off) : g.end() - off - n;
          for (u32 k = 0; k < n; ++k) p[k] = static_cast<Byte>(rng() % one_in == 0 ? 0x80 : rng());
          std::vector<u32> want;
          for (u32 k = 0; k < n; ++k)
            if (p[k] == 0x80) want.push_back(k);
          std::vector<u32> got(n + 1, kCanary);
          const u32 m = f(got.data(), p, 0x80, n);
          ASSERT_EQ(want.size(), m) << f.name << " count " << n << " off " << off;
          ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
          ASSERT_TRUE(std::all_of(got.begin() + m, got.end(), [&](u32 x) { return x == kCanary; }))
              << "wrote past the matches";
        }
      }
    }
  }
}

TEST(Positions, EveryEntryWritesWhatThePlainLoopWrites) {
  // A small alphabet gives runs of matches and gaps of every length.
  sweep_positions(zep::test::full_sweep().counts, 3);
}

// Sparse matches leave whole steps of blocks, and halves of them, empty.
TEST(Positions, EveryEntryAroundEachStepOfBlocks) {
  sweep_positions(zep::test::step_sweep<Byte>().counts, 3);
  sweep_positions(zep::test::step_sweep<Byte>().counts, 97);
}

TEST(Positions, BadArgumentsGiveZeroAndWriteNothing) {
  Byte data[48] = {};
  u32 pos[48] = {7};
  for (const auto &f : implementations(memsearch8a_f)) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(0u, f(nullptr, data, 0, 48));
    EXPECT_EQ(0u, f(pos, nullptr, 0, 48));
    EXPECT_EQ(0u, f(pos, data, 0, 0));
    EXPECT_EQ(7u, pos[0]);
  }
}

TEST(Positions, OffsetsAcrossHeadBlockAndTail) {
  alignas(16) Byte buf[64] = {};
  Byte *d = buf + 5;
  d[3] = d[20] = d[47] = 9;
  for (const auto &f : implementations(memsearch8a_f)) {
    SCOPED_TRACE(f.name);
    u32 pos[48] = {};
    ASSERT_EQ(3u, f(pos, d, 9, 48));
    EXPECT_EQ(3u, pos[0]);
    EXPECT_EQ(20u, pos[1]);
    EXPECT_EQ(47u, pos[2]);
  }
}

// ---- lengths ---------------------------------------------------------------

// Strings whose terminating zero is the last element before the trailing
// guard, so that reading one element further faults.
template <typename T, typename Fn, size_t N, typename Oracle>
void sweep_lengths(Fn *const (&table)[N], Oracle oracle) {
  GuardedPages g(4096 * sizeof(T) + 64);
  for (const auto &f : implementations(table)) {
    for (u32 n : zep::test::full_sweep().counts) {
      const u32 len = std::min(n, 4095u);
      T *s = g.ending_at_guard<T>(len + 1);
      for (u32 k = 0; k < len; ++k) s[k] = near_miss<T>(0, k) | T(1);
      s[len] = 0;
      ASSERT_EQ(oracle(s), f(s)) << f.name << " length " << len;
    }
  }
}

TEST(Lengths, EveryEntryMatchesItsOracle) {
  sweep_lengths<Byte>(memlen8_f, [](const Byte *s) {
    return static_cast<u32>(strlen(reinterpret_cast<const char *>(s)));
  });
  static_assert(sizeof(wchar_t) == sizeof(u32));
  sweep_lengths<Word>(memlen16_f, [](const Word *s) {
    u32 n = 0;
    while (s[n]) ++n;
    return n;
  });
  sweep_lengths<u32>(memlen32_f, [](const u32 *s) {
    return static_cast<u32>(wcslen(reinterpret_cast<const wchar_t *>(s)));
  });
  sweep_lengths<u64>(memlen64_f, [](const u64 *s) {
    u32 n = 0;
    while (s[n]) ++n;
    return n;
  });
}

TEST(Lengths, WideElementsCountWholeElements) {
  const Word w[] = {5, 7, 0};
  const Word z[] = {0, 5};
  for (const auto &f : implementations(memlen16_f)) {
    EXPECT_EQ(2u, f(w)) << f.name;
    EXPECT_EQ(0u, f(z)) << f.name;
  }
  const u64 q[] = {1ull << 32, 1ull << 63, 0};  // low halves 0, elements not
  for (const auto &f : implementations(memlen64_f)) EXPECT_EQ(2u, f(q)) << f.name;
}

// Strings that break the alignment rule (outside the contract, kept) are
// counted one by one: the baseline blocks are aligned loads, which fault at
// such an address, and a block read from there would also reach past the 0.
// They start just after the leading guard or end just before the trailing
// one, at every misalignment.
template <typename T, typename Fn, size_t N>
void lengths_misaligned(Fn *const (&table)[N]) {
  GuardedPages g(512 * sizeof(T) + 64);
  for (const auto &f : implementations(table)) {
    for (size_t mis = 1; mis < sizeof(T); ++mis) {
      for (u32 len = 0; len <= 300; ++len) {
        for (int layout = 0; layout < 2; ++layout) {
          Byte *s = layout == 0 ? g.starting_after_guard(mis)
                                : g.end() - (sizeof(T) - mis) - (len + 1) * sizeof(T);
          for (u32 k = 0; k <= len; ++k) {
            const T e = k == len ? T(0) : T(near_miss<T>(0, k) | T(1));
            memcpy(s + k * sizeof(T), &e, sizeof e);
          }
          ASSERT_EQ(len, f(reinterpret_cast<const T *>(s)))
              << f.name << ", length " << len << ", " << mis << " bytes off"
              << (layout ? ", ending at the guard" : "");
        }
      }
    }
  }
}

TEST(Lengths, MisalignedWideStringsAreCountedOneByOne) {
  lengths_misaligned<Word>(memlen16_f);
  lengths_misaligned<u64>(memlen64_f);
}

// The first zero wins wherever it lies in an aligned block of 16, 64 or 256
// bytes, with non-zero elements and a second zero after it in the same
// block, from every start in a 256-byte window; and a string in a heap block
// of exactly its size (the sanitizers watch the bytes after it).
template <typename T, typename Fn, size_t N>
void lengths_in_blocks(Fn *const (&table)[N]) {
  constexpr u32 window = 256 / sizeof(T), most = 2 * window + 20;
  GuardedPages g((window + most + 8) * sizeof(T));
  for (const auto &f : implementations(table)) {
    for (u32 start = 0; start < window; ++start) {
      T *s = g.starting_after_guard<T>(start * sizeof(T));
      for (u32 len = 0; len < most; len += len < 40 ? 1 : 7) {
        for (u32 k = 0; k < most + 4; ++k) s[k] = static_cast<T>(near_miss<T>(0, k) | T(1));
        s[len] = 0;
        s[len + 3] = 0;
        ASSERT_EQ(len, f(s)) << f.name << ", start " << start << ", length " << len;
      }
    }
    for (u32 len : {0u, 1u, 5u, 17u, 100u}) {
      std::vector<T> heap(len + 1, T(7));
      heap[len] = 0;
      EXPECT_EQ(len, f(heap.data())) << f.name << ", heap string of " << len;
    }
  }
}

TEST(Lengths, StopAtTheFirstZeroWhereverItLiesInABlock) {
  lengths_in_blocks<Byte>(memlen8_f);
  lengths_in_blocks<Word>(memlen16_f);
  lengths_in_blocks<u32>(memlen32_f);
  lengths_in_blocks<u64>(memlen64_f);
}

// ---- bounded substring search ------------------------------------------------

// memmem over the bound, with the n = 0 rule of StrnStr.
const char *bounded_memmem(const char *hay, const char *needle, u32 n) {
  if (n == 0) return nullptr;
  return static_cast<const char *>(memmem(hay, n, needle, strlen(needle)));
}

TEST(SubstringSearch, MatchesMemmemWithinTheBound) {
  memsearch8 = Init_memsearch8;
  GuardedPages g(4096);
  std::mt19937 rng(3);
  const char alphabet[] = {'a', 'b', 'a', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string needle;
    const int len = round % 6;  // empty needles too
    for (int k = 0; k < len; ++k) needle += "ab"[rng() % 2];
    const u32 size = rng() % 90;
    // The haystack's bound ends at the guard: one byte more would fault.
    char *hay = reinterpret_cast<char *>(g.ending_at_guard(size));
    for (u32 k = 0; k < size; ++k) hay[k] = alphabet[rng() % 4];
    for (u32 n = 0; n <= size; ++n) {
      const char *h = hay + (size - n);
      for (const auto &f : implementations(StrnStr_f))
        ASSERT_EQ(bounded_memmem(h, needle.c_str(), n), f(h, needle.c_str(), n))
            << f.name << ", needle '" << needle << "' n " << n;
    }
  }
}

struct StrnCase {
  const char *hay;
  u32 hay_len;
  const char *needle;
  u32 n;
  int want;  // offset, or -1 for null
};

TEST(SubstringSearch, EdgeCases) {
  const StrnCase cases[] = {
      {"abcabd", 6, "abd", 6, 3}, {"abcabd", 6, "abd", 5, -1}, {"abcabd", 6, "abd", 2, -1},
      {"xxabc", 5, "abc", 5, 2},  {"a\0abc", 5, "abc", 5, 2},  {"abc", 3, "", 3, 0},
      {"abc", 3, "", 0, -1},      {"", 1, "", 1, 0},           {"aaab", 4, "aab", 4, 1},
      {"ab", 2, "abc", 2, -1},    {"ab", 2, "b", 2, 1},        {"ab", 2, "b", 1, -1},
  };
  for (const auto &c : cases) {
    GuardedPages g(4096);
    char *hay = reinterpret_cast<char *>(g.ending_at_guard(c.hay_len));
    memcpy(hay, c.hay, c.hay_len);
    for (const auto &f : implementations(StrnStr_f)) {
      const char *got = f(hay, c.needle, c.n);
      EXPECT_EQ(c.want < 0 ? nullptr : hay + c.want, got)
          << f.name << ", " << c.needle << " n " << c.n;
    }
  }
  for (const auto &f : implementations(StrnStr_f)) {
    EXPECT_EQ(nullptr, f(nullptr, "a", 4)) << f.name;
    EXPECT_EQ(nullptr, f("abcd", nullptr, 4)) << f.name;
  }
  // The header's macro reaches the slot.
  const char hay[] = "bounded";
  EXPECT_EQ(hay + 3, strnstr(hay, "nd", 7));
}

// ---- slots and selectors -------------------------------------------------------

template <typename T, typename Fn, size_t N>
void expect_first_call_selects(Fn *&slot, Fn *init, Fn *const (&table)[N]) {
  slot = init;
  alignas(16) T a[100];
  for (T &x : a) x = 3;
  a[77] = 9;
  EXPECT_EQ(a + 77, slot(a, 9, 100));
  EXPECT_TRUE(slot_is_entry(slot, table));
  EXPECT_EQ(a + 77, slot(a, 9, 100));
}

TEST(SearchSelectors, FirstCallGivesTheEntrysResultAndSelects) {
  expect_first_call_selects<Byte>(memsearch8, Init_memsearch8, memsearch8_f);
  expect_first_call_selects<Word>(memsearch16, Init_memsearch16, memsearch16_f);
  expect_first_call_selects<u32>(memsearch32, Init_memsearch32, memsearch32_f);
  expect_first_call_selects<u64>(memsearch64, Init_memsearch64, memsearch64_f);
  EXPECT_EQ(memsearch64_f[0], memsearch64);  // one entry: always the one
}

TEST(SearchSelectors, PositionsSelectorPassesTheCallersArray) {
  memsearch8a = Init_memsearch8a;
  Byte d[40] = {};
  d[1] = d[39] = 4;
  u32 pos[40] = {};
  EXPECT_EQ(2u, memsearch8a(pos, d, 4, 40));
  EXPECT_EQ(1u, pos[0]);
  EXPECT_EQ(39u, pos[1]);
  EXPECT_TRUE(slot_is_entry(memsearch8a, memsearch8a_f));
  memsearch8a = Init_memsearch8a;
  EXPECT_EQ(0u, memsearch8a(nullptr, d, 4, 40));
  EXPECT_TRUE(slot_is_entry(memsearch8a, memsearch8a_f));
}

TEST(SearchSelectors, FirstEntrySelectorsStoreEntryZero) {
  memlen8 = Init_memlen8;
  memlen16 = Init_memlen16;
  memlen32 = Init_memlen32;
  memlen64 = Init_memlen64;
  StrnStr = Init_StrnStr;
  const Byte s8[] = {1, 2, 0};
  const Word s16[] = {1, 0};
  const u32 s32[] = {1, 2, 3, 0};
  const u64 s64[] = {0};
  EXPECT_EQ(2u, memlen8(s8));
  EXPECT_EQ(1u, memlen16(s16));
  EXPECT_EQ(3u, memlen32(s32));
  EXPECT_EQ(0u, memlen64(s64));
  EXPECT_EQ(memlen8_f[0], memlen8);
  EXPECT_EQ(memlen16_f[0], memlen16);
  EXPECT_EQ(memlen32_f[0], memlen32);
  EXPECT_EQ(memlen64_f[0], memlen64);
  const char hay[] = "haystack";
  EXPECT_EQ(hay + 3, StrnStr(hay, "st", 8));
  EXPECT_EQ(StrnStr_f[0], StrnStr);
}

}  // namespace
