// SPDX-License-Identifier: MIT
// Every checksum entry against a plain wrap-around sum, on arrays that touch
// an inaccessible page on either side, and the slot's first call.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::GuardedPages;
using zep::test::implementations;

u32 oracle(const void *p, u32 n, u32 s) {
  if (n == 0 || p == nullptr) return 0;
  const Byte *b = static_cast<const Byte *>(p);
  for (u32 k = 0; k < n; ++k) {
    u32 w;
    memcpy(&w, b + 4 * size_t{k}, 4);
    s += w;
  }
  return s;
}

std::vector<u32> sweep_counts() {
  std::vector<u32> counts;
  for (u32 n = 0; n <= 300; ++n) counts.push_back(n);
  for (u32 n : {1023u, 1024u, 1025u, 4099u, 8192u, 65536u + 13u}) counts.push_back(n);
  return counts;
}

class Checksum : public testing::Test {
 protected:
  static constexpr size_t kBytes = (65536 + 64) * 4 + 64;
  GuardedPages g_{kBytes};
  const std::vector<zep::test::Implementation<t_ChkSum32>> entries_ = implementations(ChkSum32_f);

  void SetUp() override {
    std::mt19937 rng(77);
    for (Byte *b = g_.begin(); b != g_.end(); ++b) *b = static_cast<Byte>(rng());
  }

  // Checks every entry at p; the start value varies so that it is really
  // added (and wraps).
  void expect_all_agree(const void *p, u32 n) {
    for (u32 s : {0u, 0x9E3779B9u, 0xFFFFFFFFu}) {
      const u32 want = oracle(p, n, s);
      for (const auto &f : entries_)
        ASSERT_EQ(want, f(p, n, s)) << f.name << " count " << n << " address mod 16 "
                                    << (reinterpret_cast<uintptr_t>(p) & 15) << " start " << s;
    }
  }
};

// Every 4-byte-aligned start in a 16-byte period, both directly after the
// leading guard and ending directly before the trailing one.
TEST_F(Checksum, EveryEntryMatchesThePlainSum) {
  for (u32 n : sweep_counts()) {
    for (size_t off = 0; off < 16; off += 4) {
      expect_all_agree(g_.starting_after_guard(off), n);
      expect_all_agree(g_.ending_at_guard<Byte>(size_t{n} * 4 + off), n);
      if (HasFatalFailure()) return;
    }
  }
}

// Addresses that are not a multiple of 4 still sum exactly the count words.
TEST_F(Checksum, UnalignedDataIsSummedWithinItsWords) {
  for (u32 n = 0; n <= 80; ++n) {
    for (size_t off = 1; off < 16; ++off) {
      if (off % 4 == 0) continue;
      expect_all_agree(g_.starting_after_guard(off), n);
      expect_all_agree(g_.ending_at_guard<Byte>(size_t{n} * 4 + off), n);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ChecksumCases, SmallExamples) {
  alignas(16) const u32 w123[] = {1, 2, 3};
  alignas(16) const u32 wrap[] = {0xFFFFFFFFu, 2};
  for (const auto &f : implementations(ChkSum32_f)) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(16u, f(w123, 3, 10));
    EXPECT_EQ(1u, f(wrap, 2, 0));
    EXPECT_EQ(0u, f(w123, 0, 5));
    EXPECT_EQ(0u, f(nullptr, 10, 5));
    EXPECT_EQ(0u, f(nullptr, 0, 0));
  }
}

// A sum may be continued: the first half's result is the second half's start.
TEST_F(Checksum, ChainingHalvesEqualsTheWhole) {
  const u32 *p = g_.starting_after_guard<u32>(4);
  for (u32 n : {2u, 15u, 16u, 17u, 100u, 1001u}) {
    for (u32 cut = 1; cut < n; cut += n / 7 + 1) {
      for (const auto &f : entries_) {
        const u32 whole = f(p, n, 3);
        EXPECT_EQ(whole, f(p + cut, n - cut, f(p, cut, 3)))
            << f.name << " count " << n << " cut " << cut;
      }
    }
  }
}

TEST_F(Checksum, FirstSlotCallSelectsAnEntryAndSums) {
  ChkSum32 = Init_ChkSum32;
  const u32 *p = g_.starting_after_guard<u32>(8);
  EXPECT_EQ(oracle(p, 1000, 42), ChkSum32(p, 1000, 42));
  bool is_entry = false;
  for (auto *e : ChkSum32_f) is_entry |= ChkSum32 == e;
  EXPECT_TRUE(is_entry);
  EXPECT_EQ(oracle(p, 77, 1), ChkSum32(p, 77, 1));
}

}  // namespace
