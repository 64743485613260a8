// SPDX-License-Identifier: MIT
// Search selectors without their scratch block: the call finds nothing, the
// slot stays armed, and the next call with memory back selects normally.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>

#include "support/failing_alloc.h"
#include "support/guarded.h"
#include "zepmem.h"

namespace {
using zep::test::FailingAllocations;
using zep::test::ScribbledAllocations;

template <typename Fn, size_t N>
bool slot_is_entry(Fn *slot, Fn *const (&table)[N]) {
  return std::find(std::begin(table), std::end(table), slot) != std::end(table);
}

TEST(SearchAllocation, FailedScratchGivesNullAndLeavesTheSlotArmed) {
  memsearch8 = Init_memsearch8;
  memsearch16r = Init_memsearch16r;
  memsearch8a = Init_memsearch8a;
  Byte b[64] = {};
  b[9] = 1;
  const Word w[4] = {0, 2, 0, 0};
  u32 pos[64] = {};
  {
    FailingAllocations fail;
    EXPECT_EQ(nullptr, memsearch8(b, 1, 64));
    EXPECT_EQ(nullptr, memsearch16r(w, 1, 3, 4));
    EXPECT_EQ(0u, memsearch8a(pos, b, 1, 64));
  }
  EXPECT_EQ(memsearch8, &Init_memsearch8);
  EXPECT_EQ(memsearch16r, &Init_memsearch16r);
  EXPECT_EQ(memsearch8a, &Init_memsearch8a);
  EXPECT_EQ(0u, pos[0]);

  EXPECT_EQ(b + 9, memsearch8(b, 1, 64));
  EXPECT_EQ(w + 1, memsearch16r(w, 1, 3, 4));
  EXPECT_EQ(1u, memsearch8a(pos, b, 1, 64));
  EXPECT_EQ(9u, pos[0]);
  EXPECT_TRUE(slot_is_entry(memsearch8, memsearch8_f));
  EXPECT_TRUE(slot_is_entry(memsearch16r, memsearch16r_f));
  EXPECT_TRUE(slot_is_entry(memsearch8a, memsearch8a_f));
}

// The selector gets its scratch block, which holds the searched value from an
// earlier use of the heap, but the nested memset32 selection that clears it
// cannot get its own: the block is still cleared, so no benchmark call
// writes a match into the caller's four-entry array before the guard page.
// Also while another thread selects memset32 at the moment of the refusal:
// the slot then holds a chosen fill, but this call's own selection failed.
TEST(SearchAllocation, PositionSelectorClearsItsBlockWhenTheFillCannotSelect) {
  for (bool another_thread : {false, true}) {
    SCOPED_TRACE(another_thread ? "another thread selects memset32" : "alone");
    memsearch8a = Init_memsearch8a;
    memset32 = Init_memset32;
    zep::test::GuardedPages g(4096);
    u32 *pos = g.ending_at_guard<u32>(4);
    const Byte data[8] = {1, 0, 0, 1, 0, 0, 0, 0};
    zep::test::AtRefusal other([another_thread] {
      u32 c[16];
      if (another_thread) memset32(c, 0, 16);
    });
    {
      ScribbledAllocations scribble(1);
      FailingAllocations fail(2);
      EXPECT_EQ(2u, memsearch8a(pos, data, 1, 8));
    }
    EXPECT_TRUE(other.ran());
    EXPECT_EQ(0u, pos[0]);
    EXPECT_EQ(3u, pos[1]);
    EXPECT_EQ(another_thread, slot_is_entry(memset32, memset32_f));
    EXPECT_TRUE(slot_is_entry(memsearch8a, memsearch8a_f));
  }
}

// StrnStr scans through memsearch8: while that slot cannot select, nothing is
// found; afterwards the same call succeeds.
TEST(SearchAllocation, SubstringSearchSeesNoMatchWhileByteSearchCannotSelect) {
  memsearch8 = Init_memsearch8;
  const char hay[] = "needle in a haystack";
  {
    FailingAllocations fail;
    EXPECT_EQ(nullptr, StrnStr_f[0](hay, "hay", sizeof hay - 1));
  }
  EXPECT_EQ(memsearch8, &Init_memsearch8);
  EXPECT_EQ(hay + 12, StrnStr_f[0](hay, "hay", sizeof hay - 1));
  EXPECT_TRUE(slot_is_entry(memsearch8, memsearch8_f));
}

}  // namespace
