// SPDX-License-Identifier: MIT
// Unique-value arrays when memory runs out or the set cannot grow: the add is
// refused with 0xFFFFFFFF and block, count and capacity stay exactly as they
// were.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "support/failing_alloc.h"
#include "support/set_traits.h"

namespace {
using zep::test::allocation_calls;
using zep::test::FailingAllocations;
using zep::test::Set;
using zep::test::SetWidth;

constexpr u32 kRefused = 0xFFFFFFFFu;

template <typename T>
class SetAddAllocation : public testing::Test {};
using Widths = testing::Types<Byte, Word, u32, u64>;
TYPED_TEST_SUITE(SetAddAllocation, Widths);

template <typename T>
struct Snapshot {
  T *a;
  u32 n, cap;
  std::vector<T> values;
  explicit Snapshot(const Set<T> &s) : a(s.a), n(s.n), cap(s.cap), values(s.a, s.a + s.n) {}
  void expect_same(const Set<T> &s) const {
    EXPECT_EQ(a, s.a);
    EXPECT_EQ(n, s.n);
    EXPECT_EQ(cap, s.cap);
    EXPECT_EQ(0, memcmp(values.data(), s.a, n * sizeof(T)));
  }
};

// Makes sure the value-search slot is selected, so that the failures below
// hit the growth and not the search's own scratch block.
template <typename T>
void select_search() {
  const T probe[1] = {1};
  SetWidth<T>::slot()(probe, 1, 1);
  ASSERT_NE(SetWidth<T>::slot(), SetWidth<T>::selector());
}

TYPED_TEST(SetAddAllocation, FailedFirstBlockLeavesTheSetEmpty) {
  using T = TypeParam;
  Set<T> s;
  {
    FailingAllocations fail;
    EXPECT_EQ(kRefused, s.add(3));
  }
  EXPECT_EQ(nullptr, s.a);
  EXPECT_EQ(0u, s.n);
  EXPECT_EQ(0u, s.cap);
  EXPECT_EQ(0u, s.add(3));
}

// Grown by the set itself to a full 512 (a byte set holds at most 256
// values, so it gets a full caller-made block instead).
TYPED_TEST(SetAddAllocation, FailedGrowthKeepsTheFullSetIntact) {
  using T = TypeParam;
  constexpr u32 kFull = sizeof(T) == 1 ? 200 : 512;
  select_search<T>();
  Set<T> s;
  if constexpr (sizeof(T) == 1) {
    s.a = static_cast<T *>(malloc(kFull));
    s.cap = kFull;
  }
  for (u32 k = 0; k < kFull; ++k) ASSERT_EQ(k, s.add(static_cast<T>(k)));
  ASSERT_EQ(kFull, s.cap);
  const T fresh = static_cast<T>(sizeof(T) == 1 ? 250 : 9999);
  const Snapshot<T> before(s);
  {
    FailingAllocations fail;
    EXPECT_EQ(kRefused, s.add(fresh));
    // A present value needs no memory and is still found.
    EXPECT_EQ(17u, s.add(17));
  }
  before.expect_same(s);
  EXPECT_EQ(kFull, s.add(fresh));
  EXPECT_EQ(kFull + 1, s.n);
  EXPECT_EQ(sizeof(T) == 1 ? 512u : 1024u, s.cap);
}

// The search's selector without a scratch block never looked at the set, so
// the add is refused rather than risk a duplicate; the next add with memory
// back selects the search and works.
TYPED_TEST(SetAddAllocation, UnselectableSearchRefusesTheAdd) {
  using T = TypeParam;
  Set<T> s;
  for (u32 k = 0; k < 5; ++k) s.add(static_cast<T>(k + 10));
  SetWidth<T>::slot() = SetWidth<T>::selector();
  const Snapshot<T> before(s);
  {
    FailingAllocations fail;
    EXPECT_EQ(kRefused, s.add(12));  // present, but the search could not run
    EXPECT_EQ(kRefused, s.add(99));
  }
  before.expect_same(s);
  EXPECT_EQ(SetWidth<T>::slot(), SetWidth<T>::selector());
  EXPECT_EQ(2u, s.add(12));
  EXPECT_NE(SetWidth<T>::slot(), SetWidth<T>::selector());
  EXPECT_EQ(5u, s.add(99));
}

// The search's selection is refused while another thread's add to a set of
// its own selects the same search slot: the slot then holds a chosen entry,
// but this add's search never looked, so it is refused, not appended.
TYPED_TEST(SetAddAllocation, UnselectableSearchRefusesWhileAnotherThreadSelectsIt) {
  using T = TypeParam;
  Set<T> s;
  ASSERT_EQ(0u, s.add(7));
  ASSERT_EQ(1u, s.add(8));
  SetWidth<T>::slot() = SetWidth<T>::selector();
  const Snapshot<T> before(s);
  zep::test::AtRefusal other([] {
    Set<T> theirs;
    EXPECT_EQ(0u, theirs.add(1));
    EXPECT_EQ(1u, theirs.add(2));
    EXPECT_EQ(0u, theirs.add(1));
  });
  {
    FailingAllocations fail;
    EXPECT_EQ(kRefused, s.add(7));
  }
  EXPECT_TRUE(other.ran());
  before.expect_same(s);
  EXPECT_NE(SetWidth<T>::slot(), SetWidth<T>::selector());
  EXPECT_EQ(0u, s.add(7));
  EXPECT_EQ(2u, s.n);
}

// A block of count 0 needs no search: while the search cannot select, the
// add still appends.
TYPED_TEST(SetAddAllocation, EmptyBlockAppendsWhileTheSearchCannotSelect) {
  using T = TypeParam;
  Set<T> s;
  s.a = static_cast<T *>(malloc(16 * sizeof(T)));
  s.cap = 16;
  SetWidth<T>::slot() = SetWidth<T>::selector();
  {
    FailingAllocations fail;
    EXPECT_EQ(0u, s.add(5));
  }
  EXPECT_EQ(1u, s.n);
  EXPECT_EQ(16u, s.cap);
  EXPECT_EQ(T(5), s.a[0]);
  EXPECT_EQ(0u, s.add(5));
  EXPECT_EQ(1u, s.n);
}

// Growth refused once, then allowed: the refused add changes nothing and the
// next one grows. Allocations that set errno on success change nothing.
TYPED_TEST(SetAddAllocation, GrowthRefusedOnceThenWholeAndErrnoChangesDoNotMatter) {
  using T = TypeParam;
  select_search<T>();
  for (int clobber : {0, ENOMEM}) {
    zep::test::ErrnoChangingAllocations errno_changes(clobber);
    Set<T> s;
    {
      zep::test::RefusedOnce once;
      EXPECT_EQ(kRefused, s.add(3));
      EXPECT_EQ(nullptr, s.a);
      EXPECT_EQ(0u, s.add(3));
    }
    s.a = static_cast<T *>(realloc(s.a, 2 * sizeof(T)));
    s.cap = 2;
    EXPECT_EQ(1u, s.add(4));
    const Snapshot<T> full(s);
    {
      zep::test::RefusedOnce once;
      EXPECT_EQ(kRefused, s.add(9));
      full.expect_same(s);
      EXPECT_EQ(2u, s.add(9));
    }
    EXPECT_EQ(512u, s.cap);
    EXPECT_EQ(3u, s.n);
    const T want[3] = {3, 4, 9};
    EXPECT_EQ(0, memcmp(want, s.a, sizeof want));
  }
}

// Stands in for the value search so that a set can claim billions of members
// without holding them: it never finds anything and reads nothing.
template <typename T>
T *find_nothing(const T *, T, u32) {
  return nullptr;
}

// At the largest capacity a new value cannot be stored and no allocation is
// tried; one step below, growth is attempted (and here made to fail).
TYPED_TEST(SetAddAllocation, LargestCapacityRefusesWithoutAllocating) {
  using T = TypeParam;
  constexpr u32 kLargest = 4294966784u;
  SetWidth<T>::slot() = find_nothing<T>;
  T block[4] = {};
  Set<T> s;
  s.a = block;
  s.n = s.cap = kLargest;
  const unsigned long calls = allocation_calls();
  EXPECT_EQ(kRefused, s.add(5));
  EXPECT_EQ(calls, allocation_calls());
  EXPECT_EQ(block, s.a);
  EXPECT_EQ(kLargest, s.n);
  EXPECT_EQ(kLargest, s.cap);

  s.n = s.cap = kLargest - 512;
  {
    FailingAllocations fail;
    EXPECT_EQ(kRefused, s.add(5));
  }
  EXPECT_EQ(calls + 1, allocation_calls());
  EXPECT_EQ(block, s.a);
  EXPECT_EQ(kLargest - 512, s.n);
  s.a = nullptr;  // the stack block is not the set's to free
  SetWidth<T>::slot() = SetWidth<T>::selector();
}

}  // namespace
