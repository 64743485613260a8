// SPDX-License-Identifier: MIT
// Timing selectors whose scratch block cannot be allocated: nothing is done,
// the slot stays armed, and the next call with memory back selects normally.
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
