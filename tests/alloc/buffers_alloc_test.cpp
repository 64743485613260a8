// SPDX-License-Identifier: MIT
// The scratch-buffer ring without memory: requests give null, the texts made
// in the ring give the empty text, nothing handed out before is lost, and the
// ring works again once memory is back.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/failing_alloc.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::FailingAllocations;

// Run alone (as ctest runs every test), this meets the ring before it
// exists, so the failing allocation is the ring's own.
TEST(RingAllocation, ColdRingGivesNullAndEmptyTextsThenRecovers) {
  const unsigned long calls = allocation_calls();
  {
    FailingAllocations fail;
    u32 size = 1;
    if (zeptool_GetBuf(&size) != nullptr || allocation_calls() == calls)
      GTEST_SKIP() << "the ring was already in use in this process";
    EXPECT_EQ(1u, size);
    EXPECT_STREQ("", zeptool_Print("%d", 42));
    EXPECT_STREQ("", zeptool_Ident(3));
    EXPECT_STREQ("", zeptool_GetTokenStr("a,b", ',', 1));
  }
  EXPECT_STREQ("42", zeptool_Print("%d", 42));
  EXPECT_STREQ("   ", zeptool_Ident(3));
  EXPECT_STREQ("b", zeptool_GetTokenStr("a,b", ',', 1));
}

// A slot that cannot grow stays as it was, and so does the counter: the next
// request gets that same slot with its text intact.
TEST(RingAllocation, FailedGrowthKeepsSlotAndCounter) {
  char *slots[k_zeptool_MinTxtB];
  for (int i = 0; i < k_zeptool_MinTxtB; ++i) {
    u32 size = 1;
    slots[i] = zeptool_GetBuf(&size);
    ASSERT_NE(nullptr, slots[i]);
    snprintf(slots[i], size, "slot %d", i);
  }
  {
    FailingAllocations fail;
    for (int round = 0; round < 3; ++round) {
      u32 size = 1u << 24;
      EXPECT_EQ(nullptr, zeptool_GetBuf(&size));
      EXPECT_EQ(1u << 24, size);
    }
  }
  for (int i = 0; i < k_zeptool_MinTxtB; ++i) {
    u32 size = 1;
    EXPECT_EQ(slots[i], zeptool_GetBuf(&size)) << i;
    EXPECT_EQ("slot " + std::to_string(i), slots[i]);
  }
}

// Texts larger than any slot so far need an allocation; without one they
// come back empty, with memory back they come back whole.
TEST(RingAllocation, LongTextsNeedGrowth) {
  const std::string field(20000, 'f'), text = "x," + field + ",y";
  const std::string long_print(30000, 'p');
  {
    FailingAllocations fail;
    EXPECT_STREQ("", zeptool_GetTokenStr(text.c_str(), ',', 1));
    EXPECT_STREQ("", zeptool_Print("%s", long_print.c_str()));
    EXPECT_STREQ("", zeptool_Print("%s%s", long_print.c_str(), long_print.c_str()));
  }
  EXPECT_EQ(field, zeptool_GetTokenStr(text.c_str(), ',', 1));
  EXPECT_EQ(long_print, zeptool_Print("%s", long_print.c_str()));
}

// The first of Print's two requests succeeds, the second fails.
TEST(RingAllocation, PrintLosingItsSecondSlot) {
  const std::string long_print(100000, 'p');
  u32 size = 512;
  ASSERT_NE(nullptr, zeptool_GetBuf(&size));  // warms the ring
  for (int i = 0; i < k_zeptool_MinTxtB; ++i) {
    u32 small = 512;
    ASSERT_NE(nullptr, zeptool_GetBuf(&small));
  }
  FailingAllocations fail;
  EXPECT_STREQ("", zeptool_Print("%s", long_print.c_str()));
}

// The largest request rounds up to 4294966784 bytes and goes to the
// allocator (failing here instead of handing out 4 GiB); one byte more would
// wrap the rounding and is refused without an allocation.
TEST(RingAllocation, LargestAcceptedAndSmallestRefusedSize) {
  u32 warm = 1;
  ASSERT_NE(nullptr, zeptool_GetBuf(&warm));  // the ring itself exists
  FailingAllocations fail;
  const struct {
    u32 size;
    unsigned long calls;
  } cases[] = {{4294966784u, 1}, {4294966785u, 0}};
  for (const auto &c : cases) {
    u32 size = c.size;
    const unsigned long before = allocation_calls();
    EXPECT_EQ(nullptr, zeptool_GetBuf(&size)) << c.size;
    EXPECT_EQ(c.calls, allocation_calls() - before) << c.size;
    EXPECT_EQ(c.size, size);
  }
}

}  // namespace
