// SPDX-License-Identifier: MIT
// Timing selectors whose scratch block cannot be allocated: nothing is done,
// the slot stays armed, and the next call with memory back selects normally.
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

template <typename Fn, size_t N>
bool in_table(Fn *slot, Fn *const (&table)[N]) {
  for (Fn *e : table)
    if (slot == e) return true;
  return false;
}

// The slot's selector is refused its scratch block, and at that moment
// another thread runs the first call of the same slot to completion. `mine`
// makes the refused call and checks that it did nothing; `theirs` makes the
// other thread's call and checks its result. The slot ends on theirs.
template <typename Fn, size_t N, typename Mine, typename Theirs>
void refused_while_another_selects(Fn *&slot, Fn *selector, Fn *const (&table)[N], Mine mine,
                                   Theirs theirs) {
  slot = selector;
  memset32 = Init_memset32;
  AtRefusal other(theirs);
  {
    FailingAllocations fail;
    mine();
  }
  EXPECT_TRUE(other.ran());
  EXPECT_TRUE(in_table(slot, table));
}

// A fill of T: the refused one writes nothing, the other thread's is whole.
template <typename T, typename Fn, size_t N>
void fill_refused_while_another_selects(Fn *&slot, Fn *selector, Fn *const (&table)[N]) {
  T mine[40] = {};
  refused_while_another_selects(
      slot, selector, table,
      [&] {
        slot(mine, 0x77, 40);
        for (T x : mine) EXPECT_EQ(T(0), x);
      },
      [&] {
        T theirs[40] = {};
        slot(theirs, 0x66, 40);
        for (T x : theirs) EXPECT_EQ(T(0x66), x);
      });
}

// A value search of T: the refused one finds nothing, the other thread's the
// element.
template <typename T, typename Fn, size_t N>
void search_refused_while_another_selects(Fn *&slot, Fn *selector, Fn *const (&table)[N]) {
  T d[64] = {};
  d[33] = 5;
  refused_while_another_selects(
      slot, selector, table, [&] { EXPECT_EQ(nullptr, slot(d, 5, 64)); },
      [&] { EXPECT_EQ(d + 33, slot(d, 5, 64)); });
}

TEST(SelectorAllocation, RefusedWhileAnotherThreadSelectsTheSameSlot) {
  fill_refused_while_another_selects<Byte>(memset8, &Init_memset8, memset8_f);
  fill_refused_while_another_selects<Word>(memset16, &Init_memset16, memset16_f);
  fill_refused_while_another_selects<u32>(memset32, &Init_memset32, memset32_f);
  fill_refused_while_another_selects<u64>(memset64, &Init_memset64, memset64_f);
  search_refused_while_another_selects<Byte>(memsearch8, &Init_memsearch8, memsearch8_f);
  search_refused_while_another_selects<Word>(memsearch16, &Init_memsearch16, memsearch16_f);
  search_refused_while_another_selects<u32>(memsearch32, &Init_memsearch32, memsearch32_f);
  search_refused_while_another_selects<u64>(memsearch64, &Init_memsearch64, memsearch64_f);
  {
    SCOPED_TRACE("memsearch8a");
    Byte d[64] = {};
    d[2] = d[50] = 9;
    u32 pos[4] = {};
    refused_while_another_selects(
        memsearch8a, &Init_memsearch8a, memsearch8a_f,
        [&] {
          EXPECT_EQ(0u, memsearch8a(pos, d, 9, 64));
          EXPECT_EQ(0u, pos[0]);
        },
        [&] {
          u32 theirs[4] = {};
          EXPECT_EQ(2u, memsearch8a(theirs, d, 9, 64));
          EXPECT_EQ(50u, theirs[1]);
        });
  }
  {
    SCOPED_TRACE("ChkSum32");
    const u32 w[5] = {1, 2, 3, 4, 5};
    refused_while_another_selects(
        ChkSum32, &Init_ChkSum32, ChkSum32_f, [&] { EXPECT_EQ(0u, ChkSum32(w, 5, 100)); },
        [&] { EXPECT_EQ(115u, ChkSum32(w, 5, 100)); });
  }
  {
    SCOPED_TRACE("memsearch8ri");
    int8_t d[64] = {};
    d[20] = -5;
    refused_while_another_selects(
        memsearch8ri, &Init_memsearch8ri, memsearch8ri_f,
        [&] { EXPECT_EQ(nullptr, memsearch8ri(d, -6, -4, 64)); },
        [&] { EXPECT_EQ(d + 20, memsearch8ri(d, -6, -4, 64)); });
  }
}

// The nested memset32 selection of another selector is refused while
// another thread selects memset32: the outer call still clears its block and
// fills the caller's array.
TEST(SelectorAllocation, NestedFillRefusedWhileAnotherThreadSelectsIt) {
  memset64 = Init_memset64;
  memset32 = Init_memset32;
  alignas(8) u64 w[4] = {};
  AtRefusal other([] {
    u32 c[8] = {};
    memset32(c, 3, 8);
    EXPECT_EQ(3u, c[7]);
  });
  {
    FailingAllocations fail(2);
    memset64(w, 5, 4);
  }
  EXPECT_TRUE(other.ran());
  for (u64 x : w) EXPECT_EQ(5u, x);
  EXPECT_TRUE(in_table(memset64, memset64_f));
  EXPECT_TRUE(in_table(memset32, memset32_f));
}

// Every timing selector, its scratch block refused once and then allowed:
// the refused call does nothing, the next one selects and is whole. With
// allocations that set errno on success, the first call is whole at once.
TEST(SelectorAllocation, RefusedOnceThenWholeAndErrnoChangesDoNotMatter) {
  using zep::test::ErrnoChangingAllocations;
  using zep::test::RefusedOnce;
  for (int clobber : {0, ENOMEM}) {
    SCOPED_TRACE(clobber);
    ErrnoChangingAllocations errno_changes(clobber);
    memset16 = Init_memset16;
    memset32 = Init_memset32;
    Word f[20] = {};
    {
      RefusedOnce once;
      memset16(f, 0xABCD, 20);
      EXPECT_EQ(0u, f[19]);
      memset16(f, 0xABCD, 20);
    }
    for (Word x : f) EXPECT_EQ(0xABCD, x);
    EXPECT_TRUE(in_table(memset16, memset16_f));

    memsearch32 = Init_memsearch32;
    u32 d[50] = {};
    d[41] = 4;
    {
      RefusedOnce once;
      EXPECT_EQ(nullptr, memsearch32(d, 4, 50));
      EXPECT_EQ(d + 41, memsearch32(d, 4, 50));
    }
    EXPECT_TRUE(in_table(memsearch32, memsearch32_f));

    memsearch8r = Init_memsearch8r;
    const uint8_t r[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40};
    {
      RefusedOnce once;
      EXPECT_EQ(nullptr, memsearch8r(r, 30, 50, 30));
      EXPECT_EQ(r + 22, memsearch8r(r, 30, 50, 30));
    }
    EXPECT_TRUE(in_table(memsearch8r, memsearch8r_f));

    ChkSum32 = Init_ChkSum32;
    const u32 w[3] = {0xFFFFFFFFu, 2, 3};
    {
      RefusedOnce once;
      EXPECT_EQ(0u, ChkSum32(w, 3, 0));
      EXPECT_EQ(4u, ChkSum32(w, 3, 0));
    }
    EXPECT_TRUE(in_table(ChkSum32, ChkSum32_f));

    // The nested memset32 selection is the call refused: memset8 completes.
    memset8 = Init_memset8;
    memset32 = Init_memset32;
    Byte b[30] = {};
    {
      RefusedOnce second(2);
      memset8(b, 1, 30);
    }
    for (Byte x : b) EXPECT_EQ(1, x);
    EXPECT_TRUE(in_table(memset8, memset8_f));
    EXPECT_EQ(memset32, &Init_memset32);
  }
}

}  // namespace
