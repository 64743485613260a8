// SPDX-License-Identifier: MIT
// Timing selectors whose scratch block cannot be allocated: nothing is done,
// the slot stays armed, and the next call with memory back selects normally;
// and every selection frees the block it got.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include "support/failing_alloc.h"
#include "zepmem.h"

namespace {
using zep::test::FailingAllocations;

TEST(SelectorAllocation, FailedScratchLeavesSlotArmedAndWritesNothing) {
  memset8 = Init_memset8;
  memset32 = Init_memset32;
  Byte b[16];
  memset(b, 0, sizeof b);
  {
    FailingAllocations fail;
    memset8(b, 0x77, 16);
  }
  for (Byte x : b) EXPECT_EQ(0, x);
  EXPECT_EQ(memset8, &Init_memset8);
  EXPECT_EQ(memset32, &Init_memset32);

  memset8(b, 0x77, 16);
  for (Byte x : b) EXPECT_EQ(0x77, x);
  EXPECT_NE(memset8, &Init_memset8);
  EXPECT_NE(memset32, &Init_memset32);
}

// The outer block is allocated but the nested memset32 selection fails: the
// outer selection still completes (its timings are merely taken on an
// uncleared block), and memset32 stays armed.
TEST(SelectorAllocation, NestedFillSelectionMayFailAlone) {
  memset64 = Init_memset64;
  memset32 = Init_memset32;
  alignas(8) u64 w[4] = {};
  {
    FailingAllocations fail(2);
    memset64(w, 5, 4);
  }
  for (u64 x : w) EXPECT_EQ(5u, x);
  EXPECT_NE(memset64, &Init_memset64);
  EXPECT_EQ(memset32, &Init_memset32);
}

}  // namespace

namespace {
using zep::test::AtRefusal;
using zep::test::ErrnoChangingAllocations;
using zep::test::live_blocks;
using zep::test::RefusedOnce;

template <typename Fn, size_t N>
bool in_table(Fn *slot, Fn *const (&table)[N]) {
  for (Fn *e : table)
    if (slot == e) return true;
  return false;
}

// Every allocation-failure path of one timing slot's first call. `refused`
// makes the call and checks that it did nothing (nothing written, 0 or null);
// `whole` makes it and checks its full result.
//  - The scratch block is refused while another thread runs the first call
//    of the same slot to completion: the slot ends on that thread's choice,
//    and this call is still refused.
//  - The block is refused once, then allowed: the refused call does nothing,
//    the next one selects and is whole; also when successful allocations
//    set errno.
//  - Successful allocations that set errno: the first call is whole.
// A selection owns its scratch block (and the nested memset32 selection its
// own) only while it runs: after each of these the heap holds as many blocks
// as before.
template <typename Fn, size_t N, typename Refused, typename Whole>
void check_selector(const char *name, Fn *&slot, Fn *selector, Fn *const (&table)[N],
                    Refused refused, Whole whole) {
  SCOPED_TRACE(name);
  slot = selector;
  memset32 = Init_memset32;
  const long blocks = live_blocks();
  {
    AtRefusal other(whole);
    FailingAllocations fail;
    refused();
    EXPECT_TRUE(other.ran());
  }
  EXPECT_TRUE(in_table(slot, table));
  EXPECT_EQ(blocks, live_blocks()) << "another thread's selection";
  for (int clobber : {0, ENOMEM}) {
    ErrnoChangingAllocations errno_changes(clobber);
    slot = selector;
    memset32 = Init_memset32;
    {
      RefusedOnce once;
      refused();
      EXPECT_EQ(selector, slot);
      whole();
    }
    EXPECT_TRUE(in_table(slot, table));
    EXPECT_EQ(blocks, live_blocks()) << "a selection after a refused one";
  }
  ErrnoChangingAllocations errno_changes(EAGAIN);
  slot = selector;
  memset32 = Init_memset32;
  whole();
  EXPECT_TRUE(in_table(slot, table));
  EXPECT_EQ(blocks, live_blocks()) << "a first call";
}

template <typename T, typename Fn, size_t N>
void check_fill(const char *name, Fn *&slot, Fn *selector, Fn *const (&table)[N]) {
  check_selector(
      name, slot, selector, table,
      [&] {
        T mine[40] = {};
        slot(mine, 0x77, 40);
        for (T x : mine) EXPECT_EQ(T(0), x);
      },
      [&] {
        T theirs[40] = {};
        slot(theirs + 1, 0x66, 38);
        EXPECT_EQ(T(0), theirs[0]);
        for (int k = 1; k < 39; ++k) EXPECT_EQ(T(0x66), theirs[k]);
        EXPECT_EQ(T(0), theirs[39]);
      });
}

template <typename T, typename Fn, size_t N>
void check_search(const char *name, Fn *&slot, Fn *selector, Fn *const (&table)[N]) {
  static T d[64] = {};
  d[33] = 5;
  check_selector(
      name, slot, selector, table, [&] { EXPECT_EQ(nullptr, slot(d, 5, 64)); },
      [&] { EXPECT_EQ(d + 33, slot(d, 5, 64)); });
}

// A range search of T over [lo, hi], which holds only element 41.
template <typename T, typename Fn, size_t N>
void check_range(const char *name, Fn *&slot, Fn *selector, Fn *const (&table)[N], T lo, T hi) {
  static T d[64] = {};
  d[41] = lo;
  d[42] = static_cast<T>(hi + 1);
  check_selector(
      name, slot, selector, table, [&] { EXPECT_EQ(nullptr, slot(d, lo, hi, 64)); },
      [&] { EXPECT_EQ(d + 41, slot(d, lo, hi, 64)); });
}

TEST(SelectorAllocation, EveryTimingSelectorRefusedAloneOnceOrWhileAnotherThreadSelects) {
  check_fill<Byte>("memset8", memset8, &Init_memset8, memset8_f);
  check_fill<Word>("memset16", memset16, &Init_memset16, memset16_f);
  check_fill<u32>("memset32", memset32, &Init_memset32, memset32_f);
  check_fill<u64>("memset64", memset64, &Init_memset64, memset64_f);
  check_search<Byte>("memsearch8", memsearch8, &Init_memsearch8, memsearch8_f);
  check_search<Word>("memsearch16", memsearch16, &Init_memsearch16, memsearch16_f);
  check_search<u32>("memsearch32", memsearch32, &Init_memsearch32, memsearch32_f);
  check_search<u64>("memsearch64", memsearch64, &Init_memsearch64, memsearch64_f);
  check_range<uint8_t>("memsearch8r", memsearch8r, &Init_memsearch8r, memsearch8r_f, 30, 50);
  check_range<uint16_t>("memsearch16r", memsearch16r, &Init_memsearch16r, memsearch16r_f, 300, 500);
  check_range<uint32_t>("memsearch32r", memsearch32r, &Init_memsearch32r, memsearch32r_f, 7, 9);
  check_range<uint64_t>("memsearch64r", memsearch64r, &Init_memsearch64r, memsearch64r_f,
                        1ull << 40, 1ull << 41);
  check_range<int8_t>("memsearch8ri", memsearch8ri, &Init_memsearch8ri, memsearch8ri_f, -6, -4);
  check_range<int16_t>("memsearch16ri", memsearch16ri, &Init_memsearch16ri, memsearch16ri_f, -600,
                       -400);
  check_range<int32_t>("memsearch32ri", memsearch32ri, &Init_memsearch32ri, memsearch32ri_f, -9,
                       -7);
  check_range<int64_t>("memsearch64ri", memsearch64ri, &Init_memsearch64ri, memsearch64ri_f,
                       -(1ll << 40), -5);

  Byte d[64] = {};
  d[2] = d[50] = 9;
  check_selector(
      "memsearch8a", memsearch8a, &Init_memsearch8a, memsearch8a_f,
      [&] {
        u32 pos[4] = {};
        EXPECT_EQ(0u, memsearch8a(pos, d, 9, 64));
        EXPECT_EQ(0u, pos[0]);
      },
      [&] {
        u32 pos[4] = {};
        EXPECT_EQ(2u, memsearch8a(pos, d, 9, 64));
        EXPECT_EQ(2u, pos[0]);
        EXPECT_EQ(50u, pos[1]);
      });

  const u32 w[5] = {1, 2, 3, 4, 0xFFFFFFFFu};
  check_selector(
      "ChkSum32", ChkSum32, &Init_ChkSum32, ChkSum32_f, [&] { EXPECT_EQ(0u, ChkSum32(w, 5, 100)); },
      [&] { EXPECT_EQ(109u, ChkSum32(w, 5, 100)); });
}

// The nested memset32 selection of another selector is refused (alone, or
// while another thread selects memset32): the outer call still clears its
// block and fills the caller's array; refused once, memset32 stays armed.
TEST(SelectorAllocation, NestedFillRefusedWhileAnotherThreadSelectsIt) {
  for (bool another_thread : {false, true}) {
    SCOPED_TRACE(another_thread ? "another thread selects memset32" : "refused once");
    memset64 = Init_memset64;
    memset32 = Init_memset32;
    alignas(8) u64 w[4] = {};
    AtRefusal other([another_thread] {
      u32 c[8] = {};
      if (another_thread) memset32(c, 3, 8);
    });
    {
      RefusedOnce second(2);
      memset64(w, 5, 4);
    }
    EXPECT_TRUE(other.ran());
    for (u64 x : w) EXPECT_EQ(5u, x);
    EXPECT_TRUE(in_table(memset64, memset64_f));
    EXPECT_EQ(another_thread, in_table(memset32, memset32_f));
  }
}

}  // namespace
