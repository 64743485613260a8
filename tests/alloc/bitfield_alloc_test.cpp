// SPDX-License-Identifier: MIT
// The 16- and 32-bit SSE2 bit-field searches fill their vectors through the
// fill slots. When such a slot cannot select (no scratch block) its fill
// writes nothing; the search must still find the right element.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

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

// Clears a stretch of the stack below the caller, where the next call's
// frames will lie, so that a vector nobody filled reads as zeros.
__attribute__((noinline)) void zero_stack_below() {
  volatile Byte area[16384];
  for (Byte &b : const_cast<Byte(&)[16384]>(area)) b = 0;
}

// The SSE2 field search of T's width, its fill slot armed, while the fill's
// selection is refused and another thread selects the same fill slot at that
// moment: the slot then holds a chosen entry, but this call's fill did
// nothing, and the vectors must still be built.
template <typename T, typename Fn, size_t N>
void field_search_while_another_thread_selects(T *(*search)(const T *, T, Byte, Byte, u32),
                                               Fn *&fill, Fn *selector, Fn *const (&fills)[N]) {
  alignas(16) T d[64];
  for (T &x : d) x = 0x00F0;
  d[40] = 0x0A5F;  // bits 4..11 hold 0xA5, in a block
  fill = selector;
  memset32 = Init_memset32;
  {
    zep::test::AtRefusal other([&fill] {
      T c[8];
      fill(c, 1, 8);
    });
    FailingAllocations fail;
    zero_stack_below();
    EXPECT_EQ(d + 40, search(d, 0xA5, 4, 8, 64));
    EXPECT_TRUE(other.ran());
  }
  EXPECT_NE(std::end(fills), std::find(std::begin(fills), std::end(fills), fill));
}

TEST(BitFieldAllocation, VectorsAreBuiltWhileAnotherThreadSelectsTheFill) {
  field_search_while_another_thread_selects<Word>(bitmapsearch16_f[1], memset16, &Init_memset16,
                                                  memset16_f);
  field_search_while_another_thread_selects<u32>(bitmapsearch32_f[1], memset32, &Init_memset32,
                                                 memset32_f);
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
