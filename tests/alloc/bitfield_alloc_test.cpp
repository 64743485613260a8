// SPDX-License-Identifier: MIT
// The 16- and 32-bit SSE2 bit-field searches fill their vectors through the
// fill slots. When such a slot cannot select (no scratch block) its fill
// writes nothing; the search must still find the right element.
#include <gtest/gtest.h>

#include "support/failing_alloc.h"
#include "zepmem.h"

namespace {
using zep::test::FailingAllocations;

TEST(BitFieldAllocation, VectorsAreBuiltDirectlyWhenTheFillCannotSelect) {
  alignas(16) Word w[64];
  alignas(16) u32 d[64];
  for (Word &x : w) x = 0x00F0;
  for (u32 &x : d) x = 0x00F0;
  w[40] = 0x0A5F;  // bits 4..11 hold 0xA5, in a block
  d[40] = 0x0A5F;
  memset16 = Init_memset16;
  memset32 = Init_memset32;
  {
    FailingAllocations fail;
    EXPECT_EQ(w + 40, bitmapsearch16_f[1](w, 0xA5, 4, 8, 64));
    EXPECT_EQ(d + 40, bitmapsearch32_f[1](d, 0xA5, 4, 8, 64));
    EXPECT_EQ(nullptr, bitmapsearch16_f[1](w, 0xA6, 4, 8, 64));
    EXPECT_EQ(nullptr, bitmapsearch32_f[1](d, 0xA6, 4, 8, 64));
  }
  // The fills really went through the unselectable slots.
  EXPECT_EQ(memset16, &Init_memset16);
  EXPECT_EQ(memset32, &Init_memset32);
  EXPECT_EQ(w + 40, bitmapsearch16_f[1](w, 0xA5, 4, 8, 64));
  EXPECT_EQ(d + 40, bitmapsearch32_f[1](d, 0xA5, 4, 8, 64));
  EXPECT_NE(memset16, &Init_memset16);
  EXPECT_NE(memset32, &Init_memset32);
}

// The `s` kind searches through the value-search slot, whose failed
// selection gives null.
TEST(BitFieldAllocation, WholeKindGivesNullWhileTheValueSearchCannotSelect) {
  alignas(16) u32 d[16] = {};
  d[9] = 5;
  memsearch32 = Init_memsearch32;
  {
    FailingAllocations fail;
    EXPECT_EQ(nullptr, bitmapsearch32s_f[0](d, 5u << 3, 3, 4, 16));
  }
  EXPECT_EQ(memsearch32, &Init_memsearch32);
  EXPECT_EQ(d + 9, bitmapsearch32s_f[0](d, 5u << 3, 3, 4, 16));
}

}  // namespace
