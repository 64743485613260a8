// SPDX-License-Identifier: MIT
// The choice rule and the behaviour of both selector kinds through the slots.
#include "zepmem/dispatch.hpp"

#include <gtest/gtest.h>
#include <string.h>

#include "zepmem.h"

namespace {
using zep::detail::choose_fastest;

struct ChoiceCase {
  u64 d[4];
  bool present[4];
  unsigned n;
  unsigned want;
};

TEST(ChoiceRule, FollowsItsConsequences) {
  const ChoiceCase cases[] = {
      {{20, 20, 30}, {true, true, true}, 3, 0},             // tie: the earlier entry
      {{0, 30, 10}, {true, true, true}, 3, 0},              // a 0 first holds
      {{30, 10, 0}, {true, true, true}, 3, 2},              // a 0 last wins
      {{0, 0, 0}, {true, true, true}, 3, 0},                // all 0: the first
      {{9, 0, 0, 0}, {true, true, true, true}, 4, 1},       // a tie at 0: the earlier
      {{5, 1, 9}, {true, false, true}, 3, 0},               // null entries are skipped
      {{0, 7, 9}, {false, true, true}, 3, 1},               // a null entry's 0 counts for nothing
      {{5, 0, 1}, {false, true, false}, 3, 1},              // the only present entry
      {{0, 0, 0}, {false, false, false}, 3, 0},             // none present: entry 0
      {{7}, {true}, 1, 0},                                  // one-entry family
      {{10, ~0ull, 3, 4}, {true, true, true, true}, 4, 2},  // backward clock step is huge
      {{~0ull, 10, 3, 4}, {true, true, true, true}, 4, 2},  // ... also when first
      {{10, 0, 0, 4}, {true, true, false, true}, 4, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.want, choose_fastest(c.d, c.present, c.n));
}

template <typename Fn, size_t N>
bool slot_is_entry(Fn *slot, Fn *const (&table)[N]) {
  for (Fn *e : table)
    if (slot == e) return true;
  return false;
}

TEST(Selector, FirstFillCallSelectsAndFills) {
  memset8 = Init_memset8;
  memset32 = Init_memset32;
  Byte b[12];
  memset(b, 0, sizeof b);
  memset8(b + 1, 0x5A, 10);
  EXPECT_EQ(0, b[0]);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(0x5A, b[k]);
  EXPECT_EQ(0, b[11]);
  EXPECT_TRUE(slot_is_entry(memset8, memset8_f));
  // The selector cleared its scratch block through memset32, selecting it too.
  EXPECT_TRUE(slot_is_entry(memset32, memset32_f));
}

TEST(Selector, EveryFillSlotSelectsATableEntry) {
  memset16 = Init_memset16;
  memset32 = Init_memset32;
  memset64 = Init_memset64;
  alignas(8) u64 w[4] = {};
  memset64(w, 0x0102030405060708ull, 4);
  for (u64 e : w) EXPECT_EQ(0x0102030405060708ull, e);
  memset16(reinterpret_cast<Word *>(w), 0xBEEF, 16);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(0xBEEF, reinterpret_cast<Word *>(w)[k]);
  memset32(reinterpret_cast<u32 *>(w), 9, 8);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(9u, reinterpret_cast<u32 *>(w)[k]);
  EXPECT_TRUE(slot_is_entry(memset16, memset16_f));
  EXPECT_TRUE(slot_is_entry(memset32, memset32_f));
  EXPECT_TRUE(slot_is_entry(memset64, memset64_f));
}

TEST(Selector, InitReturnsZero) {
  EXPECT_EQ(0, zepmem_init());
  memset32 = Init_memset32;
  EXPECT_EQ(0, zepmem_init());
}

}  // namespace
