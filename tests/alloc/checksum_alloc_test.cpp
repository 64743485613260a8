// SPDX-License-Identifier: MIT
// The checksum selector without its scratch block: no sum, the slot stays
// armed, and the next call with memory back selects and sums.
#include <gtest/gtest.h>

#include "support/failing_alloc.h"
#include "zepmem.h"

namespace {
using zep::test::FailingAllocations;

TEST(ChecksumSelectorAllocation, FailedScratchGivesZeroAndLeavesSlotArmed) {
  ChkSum32 = Init_ChkSum32;
  const u32 w[4] = {1, 2, 3, 4};
  {
    FailingAllocations fail;
    EXPECT_EQ(0u, ChkSum32(w, 4, 10));
  }
  EXPECT_EQ(ChkSum32, &Init_ChkSum32);
  EXPECT_EQ(20u, ChkSum32(w, 4, 10));
  EXPECT_NE(ChkSum32, &Init_ChkSum32);
}

}  // namespace
