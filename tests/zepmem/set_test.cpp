// SPDX-License-Identifier: MIT
// Unique-value arrays at every width: indexes, growth in steps of 512 and
// membership through whichever value-search entry the slot holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/set_traits.h"

namespace {
using zep::test::Set;
using zep::test::SetWidth;

template <typename T>
class SetAdd : public testing::Test {};
using Widths = testing::Types<Byte, Word, u32, u64>;
TYPED_TEST_SUITE(SetAdd, Widths);

// Distinct values that fill every byte of the element, so that a search at
// the wrong width would go wrong.
template <typename T>
T distinct(u32 k) {
  if constexpr (sizeof(T) == 1) return static_cast<T>(k * 37 + 11);
  return static_cast<T>(0x9E3779B97F4A7C15ull * (k + 1));
}

TYPED_TEST(SetAdd, FirstAddAllocatesOneStep) {
  using T = TypeParam;
  SetWidth<T>::slot() = SetWidth<T>::selector();
  Set<T> s;
  EXPECT_EQ(0u, s.add(7));
  ASSERT_NE(nullptr, s.a);
  EXPECT_EQ(7, s.a[0]);
  EXPECT_EQ(1u, s.n);
  EXPECT_EQ(512u, s.cap);
  T *const block = s.a;
  EXPECT_EQ(0u, s.add(7));
  EXPECT_EQ(1u, s.n);
  EXPECT_EQ(512u, s.cap);
  EXPECT_EQ(block, s.a);
}

// Random adds against a model, once with each value-search entry in the slot.
TYPED_TEST(SetAdd, MatchesAModelThroughEveryEntry) {
  using T = TypeParam;
  for (int i = 0; i < SetWidth<T>::k_entries; ++i) {
    SCOPED_TRACE(testing::Message() << "search entry " << i);
    SetWidth<T>::slot() = SetWidth<T>::entry(i);
    std::mt19937 rng(i + 1);
    Set<T> s;
    std::vector<T> model;
    for (int step = 0; step < 3000; ++step) {
      const T v = distinct<T>(rng() % (sizeof(T) == 1 ? 256 : 1300));
      const auto it = std::find(model.begin(), model.end(), v);
      const u32 want = static_cast<u32>(it - model.begin());
      if (it == model.end()) model.push_back(v);
      ASSERT_EQ(want, s.add(v)) << "step " << step;
      ASSERT_EQ(model.size(), s.n);
      ASSERT_EQ((s.n + 511) / 512 * 512, s.cap);
    }
    ASSERT_EQ(0, memcmp(model.data(), s.a, model.size() * sizeof(T)));
  }
  SetWidth<T>::slot() = SetWidth<T>::selector();
}

// A full set grows only for a new value, and then by one step, keeping every
// index.
TYPED_TEST(SetAdd, FullSetGrowsByOneStepOnlyForANewValue) {
  using T = TypeParam;
  Set<T> s;
  const u32 fill = sizeof(T) == 1 ? 256 : 512;
  for (u32 k = 0; k < fill; ++k) ASSERT_EQ(k, s.add(distinct<T>(k)));
  EXPECT_EQ(512u, s.cap);
  if constexpr (sizeof(T) == 1) return;  // 256 values never fill a byte set
  T *const block = s.a;
  EXPECT_EQ(300u, s.add(distinct<T>(300)));
  EXPECT_EQ(511u, s.add(distinct<T>(511)));
  EXPECT_EQ(512u, s.cap);
  EXPECT_EQ(block, s.a);
  EXPECT_EQ(512u, s.add(distinct<T>(512)));
  EXPECT_EQ(1024u, s.cap);
  EXPECT_EQ(513u, s.n);
  for (u32 k = 0; k <= 512; ++k) ASSERT_EQ(k, s.add(distinct<T>(k)));
  EXPECT_EQ(513u, s.n);
}

// The new capacity follows the count, not a caller's odd capacity.
TYPED_TEST(SetAdd, CallerMadeBlockGrowsToTheNextStep) {
  using T = TypeParam;
  Set<T> s;
  s.a = static_cast<T *>(malloc(100 * sizeof(T)));
  ASSERT_NE(nullptr, s.a);
  for (u32 k = 0; k < 100; ++k) s.a[k] = distinct<T>(k);
  s.n = s.cap = 100;
  EXPECT_EQ(42u, s.add(distinct<T>(42)));
  EXPECT_EQ(100u, s.cap);
  EXPECT_EQ(100u, s.add(distinct<T>(100)));
  EXPECT_EQ(512u, s.cap);
  EXPECT_EQ(101u, s.n);
  for (u32 k = 0; k <= 100; ++k) ASSERT_EQ(distinct<T>(k), s.a[k]);
}

// Room left in a caller-made block is used before anything grows.
TYPED_TEST(SetAdd, SpareRoomIsUsedWithoutGrowing) {
  using T = TypeParam;
  Set<T> s;
  s.a = static_cast<T *>(malloc(10 * sizeof(T)));
  ASSERT_NE(nullptr, s.a);
  s.cap = 10;
  T *const block = s.a;
  for (u32 k = 0; k < 10; ++k) ASSERT_EQ(k, s.add(distinct<T>(k)));
  EXPECT_EQ(block, s.a);
  EXPECT_EQ(10u, s.cap);
  EXPECT_EQ(10u, s.add(distinct<T>(10)));
  EXPECT_EQ(512u, s.cap);
}

// Bytes that straddle two elements never form a match.
TEST(SetAddCases, NeighbouringElementsNeverMatch) {
  Set<Word> w;
  w.add(0x0200);
  w.add(0x0001);  // bytes 00 02 01 00: 0x0102 straddles the two
  EXPECT_EQ(2u, w.add(0x0102));
  Set<u32> d;
  d.add(0x22110000u);
  d.add(0x00004433u);
  EXPECT_EQ(2u, d.add(0x44332211u));
  Set<u64> q;
  q.add(0x4433221100000000ull);
  q.add(0x0000000088776655ull);
  EXPECT_EQ(2u, q.add(0x8877665544332211ull));
}

TEST(SetAddCases, ZeroIsAValueLikeAnyOther) {
  Set<Byte> s;
  for (Byte v : {1, 2, 3, 4, 5}) s.add(v);
  EXPECT_EQ(5u, s.add(0));
  EXPECT_EQ(5u, s.add(0));
  EXPECT_EQ(6u, s.n);
}

}  // namespace
