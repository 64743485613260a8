// SPDX-License-Identifier: MIT
// The choice rule and the behaviour of both selector kinds through the slots.
#include "zepmem/dispatch.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <iterator>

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

// A later entry displaces the chosen one only when its time is below 7/8 of
// the chosen one's.
TEST(ChoiceRule, LaterEntryMustBeFasterByMoreThanAnEighth) {
  const struct {
    const char *name;
    ChoiceCase c;
  } cases[] = {
      {"string store 8% faster on the block: entry 0 stays",
       {{1000, 920, 1400}, {true, true, true}, 3, 0}},
      {"an entry 20% faster wins", {{1000, 800, 1400}, {true, true, true}, 3, 1}},
      {"exactly 7/8: not enough", {{800, 700, 900}, {true, true, true}, 3, 0}},
      {"just below 7/8: enough", {{800, 699, 900}, {true, true, true}, 3, 1}},
      {"measured against the chosen entry, not entry 0",
       {{1000, 800, 750}, {true, true, true}, 3, 1}},
      {"two steps of more than an eighth", {{1000, 800, 690}, {true, true, true}, 3, 2}},
      {"several near misses never add up", {{1000, 950, 900, 880}, {true, true, true, true}, 4, 0}},
      {"a null entry's tiny time counts for nothing", {{1000, 1, 950}, {true, false, true}, 3, 0}},
      {"after a null entry 0 the margin holds from entry 1",
       {{1, 1000, 900}, {false, true, true}, 3, 1}},
      {"zero times: the first holds", {{0, 0, 0, 0}, {true, true, true, true}, 4, 0}},
      {"one tick against nothing", {{1, 0, 0}, {true, true, true}, 3, 1}},
      {"times near 2^64 do not overflow",
       {{~0ull, ~0ull / 8 * 7, ~0ull / 2}, {true, true, true}, 3, 2}},
  };
  for (const auto &t : cases)
    EXPECT_EQ(t.c.want, choose_fastest(t.c.d, t.c.present, t.c.n)) << t.name;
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

// The selectors' clock, scripted: reading k gives readings[k], and 0 past
// the last one (the count of reads shows those).
const u64 *g_readings = nullptr;
unsigned g_count = 0;
unsigned g_reads = 0;
u64 scripted_clock() {
  const unsigned k = g_reads++;
  return k < g_count ? g_readings[k] : 0;
}

// Readings of one selection of a three-entry family: two rounds, each one
// reading before the entries and one after each.
using Readings = u64[2 * (k_memset16_NF + 1)];

// Selects memset16 under the scripted clock and gives the index of the entry
// chosen (-1: none); the first call reads the clock for exactly its two
// rounds and fills as the entry does.
int select_memset16(const Readings &readings) {
  u64 (*const real)() = zep::detail::selection_clock;
  zep::detail::selection_clock = scripted_clock;
  memset16 = Init_memset16;
  memset32 = memset32_f[0];  // no nested selection reads the clock
  g_readings = readings;
  g_count = unsigned(std::size(readings));
  g_reads = 0;
  Word w[9] = {};
  memset16(w + 1, 0x1234, 7);
  zep::detail::selection_clock = real;
  EXPECT_EQ(g_count, g_reads);
  EXPECT_EQ(0, w[0]);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(0x1234, w[k]);
  EXPECT_EQ(0, w[8]);
  for (int i = 0; i < k_memset16_NF; ++i)
    if (memset16 == memset16_f[i]) return i;
  return -1;
}

// A timing selector reads the clock once before the entries and once after
// each, in each of its two rounds, and applies the choice rule to the
// differences. Here both rounds time the same, so the rule alone decides.
TEST(Selector, TimingReadsTheSelectionClockAroundEveryEntry) {
  const struct {
    Readings readings;
    int want;
  } cases[] = {
      // (20, 20, 30): the earlier of a tie
      {{100, 120, 140, 170, 900, 920, 940, 970}, 0},
      // (0, 30, 10): a 0 holds
      {{100, 100, 130, 140, 200, 200, 230, 240}, 0},
      // (30, 30, 0): a 0 last wins
      {{100, 130, 160, 160, 300, 330, 360, 360}, 2},
      // (50, backwards, 10): a step back is huge
      {{100, 150, 120, 130, 200, 250, 220, 230}, 2},
      // nanoseconds apart: 900, 400, 500
      {{5000, 5900, 6300, 6800, 9000, 9900, 10300, 10800}, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.want, select_memset16(c.readings)) << c.want;
}

// An entry's figure is the lower of its two times: a cold first pass or an
// interrupted second one does not decide.
TEST(Selector, TimingKeepsEachEntrysLowerTimeOfTwoRounds) {
  const struct {
    const char *name;
    Readings readings;
    int want;
  } cases[] = {
      {"(20, 90, 30) then (20, 10, 30): slow first pass, fastest warm",
       {100, 120, 210, 240, 300, 320, 330, 360},
       1},
      {"(20, 10, 30) then (20, 5000, 30): fastest, then interrupted",
       {100, 120, 130, 160, 300, 320, 5320, 5350},
       1},
      {"(10, 100, 100) then (50, 30, 20): each entry's own lower time, not the faster round's",
       {100, 110, 210, 310, 400, 450, 480, 500},
       0},
  };
  for (const auto &c : cases) EXPECT_EQ(c.want, select_memset16(c.readings)) << c.name;
}

// The margin through a whole selection, on the scripted clock: entry 1 (the
// string store) must beat entry 0 by more than an eighth of its time.
TEST(Selector, LaterEntryNeedsAMarginOverTheChosenOne) {
  const struct {
    const char *name;
    Readings readings;
    int want;
  } cases[] = {
      {"(1000, 920, 1400) twice: the string store 8% faster keeps entry 0",
       {0, 1000, 1920, 3320, 5000, 6000, 6920, 8320},
       0},
      {"(1000, 800, 1400) twice: 20% faster wins",
       {0, 1000, 1800, 3200, 5000, 6000, 6800, 8200},
       1},
      {"(1000, 800, 1400) then (900, 850, 1400): the lower times, 900 and 800, are close",
       {0, 1000, 1800, 3200, 5000, 5900, 6750, 8150},
       0},
      {"(1000, 1000, 700) twice: the third entry 30% faster wins",
       {0, 1000, 2000, 2700, 5000, 6000, 7000, 7700},
       2},
  };
  for (const auto &c : cases) EXPECT_EQ(c.want, select_memset16(c.readings)) << c.name;
}

// The real selection clock counts nanoseconds on a clock that never steps
// back.
TEST(Selector, SelectionClockIsMonotonicNanoseconds) {
  EXPECT_EQ(&zep::detail::monotonic_ns, zep::detail::selection_clock);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const u64 before = u64(ts.tv_sec) * 1000000000u + u64(ts.tv_nsec);
  const u64 a = zep::detail::monotonic_ns();
  const u64 b = zep::detail::monotonic_ns();
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const u64 after = u64(ts.tv_sec) * 1000000000u + u64(ts.tv_nsec);
  EXPECT_LE(before, a);
  EXPECT_LE(a, b);
  EXPECT_LE(b, after);
}

// A clock call that fails. A failed call may leave ts as it likes: this one
// leaves readings ever closer together (900, 810, 729 ... ns apart), which
// would choose the last entry: only a selection that reads no ts keeps 0.
u64 g_scribbled = 0;
int failing_clock(clockid_t, struct timespec *ts) {
  g_scribbled += 1000 - g_scribbled / 10;
  ts->tv_sec = 0;
  ts->tv_nsec = long(g_scribbled);
  errno = EINVAL;
  return -1;
}

// When the clock cannot be read the selection clock reads 0, every entry
// ties and the selection keeps entry 0.
TEST(Selector, FailingClockReadsZeroAndKeepsEntryZero) {
  int (*const real)(clockid_t, struct timespec *) = zep::detail::read_clock;
  zep::detail::read_clock = failing_clock;
  EXPECT_EQ(0u, zep::detail::monotonic_ns());
  EXPECT_EQ(0u, zep::detail::monotonic_ns());
  for (int round = 0; round < 3; ++round) {
    memset16 = Init_memset16;
    memset32 = memset32_f[0];
    Word w[9] = {};
    memset16(w + 1, 0x1234, 7);
    EXPECT_EQ(memset16_f[0], memset16) << round;
    EXPECT_EQ(0, w[0]);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(0x1234, w[k]);
    EXPECT_EQ(0, w[8]);
  }
  zep::detail::read_clock = real;
}

TEST(Selector, InitReturnsZero) {
  EXPECT_EQ(0, zepmem_init());
  memset32 = Init_memset32;
  EXPECT_EQ(0, zepmem_init());
}

}  // namespace
