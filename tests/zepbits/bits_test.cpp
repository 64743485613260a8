// SPDX-License-Identifier: MIT
// Bit operations against a std::vector<bool> model of the bit string, and the
// mask builders against their defining formula.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <vector>

#include "support/guarded.h"
#include "zepbits.h"

namespace {
using zep::test::GuardedPages;

// Bit k lives in byte k / 8 at position k % 8, lowest bit first, so bit 9 is 0x02 of b[1]. Bits of
// the last byte at or above n are left out, so comparing two models says nothing about them.
std::vector<bool> model_of(const Byte *b, u32 n) {
  std::vector<bool> m(n);
  for (u32 k = 0; k < n; ++k) m[k] = (b[k / 8] >> (k % 8)) & 1;
  return m;
}

// Rounds up to whole bytes: 13 bits need (13 + 7) / 8 = 2, and 0 bits need none.
u32 bytes_for(u32 n) { return (n + 7) / 8; }

// The string's last byte sits directly before an inaccessible page, so any
// access past b[(n - 1) / 8] faults.
class BitString : public testing::Test {
 protected:
  GuardedPages g_{2 * 4096};
  std::mt19937 rng_{12345};

  // Every call hands out memory of the same pages, so a new string overwrites the one before it.
  // The bits of the last byte past n are random too.
  Byte *random_string(u32 n) {
    Byte *b = g_.ending_at_guard(bytes_for(n));
    for (u32 k = 0; k < bytes_for(n); ++k) b[k] = static_cast<Byte>(rng_());
    return b;
  }
};

TEST_F(BitString, SetClearCheckFollowTheModel) {
  for (int round = 0; round < 200; ++round) {
    const u32 n = 1 + rng_() % 300;
    Byte *b = random_string(n);
    std::vector<bool> m = model_of(b, n);
    for (int op = 0; op < 50; ++op) {
      const u32 i = rng_() % n;
      switch (rng_() % 3) {
        case 0:
          ASSERT_EQ(0, bitset(b, i, n));
          m[i] = true;
          break;
        case 1:
          ASSERT_EQ(0, bitclr(b, i, n));
          m[i] = false;
          break;
        default:
          ASSERT_EQ(m[i] ? 1 : 0, bitchk(b, i, n));
      }
      // The whole string is compared after each step, so a call that also disturbs a neighbouring
      // bit fails at once.
      ASSERT_EQ(m, model_of(b, n)) << "n " << n << " i " << i;
    }
  }
}

TEST_F(BitString, IndexAtOrAboveLengthIsRefusedAndChangesNothing) {
  const u32 n = 13;
  Byte *b = random_string(n);
  const Byte before[2] = {b[0], b[1]};
  // Bits 13 and 14 exist in the second byte and 16 is the first one beyond it, so the limit is the
  // length in bits, not the storage. The largest u32 would become 0 if an entry added 1 before
  // comparing.
  for (u32 i : {13u, 14u, 16u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(-2, bitset(b, i, n));
    EXPECT_EQ(-2, bitclr(b, i, n));
    EXPECT_EQ(-2, bitchk(b, i, n));
    EXPECT_EQ(-2, bitrr(b, i, n));
  }
  EXPECT_EQ(-2, bitset(b, 0, 0));
  EXPECT_EQ(-2, bitrr(b, 0, 0));
  EXPECT_EQ(before[0], b[0]);
  EXPECT_EQ(before[1], b[1]);
}

TEST(BitOps, SingleBitExamples) {
  Byte b[2] = {0, 0};
  EXPECT_EQ(0, bitset(b, 9, 16));
  EXPECT_EQ(0x00, b[0]);
  EXPECT_EQ(0x02, b[1]);
  EXPECT_EQ(0, bitset(b, 15, 16));
  EXPECT_EQ(0x82, b[1]);
  EXPECT_EQ(1, bitchk(b, 15, 16));
  EXPECT_EQ(0, bitchk(b, 14, 16));
}

// Removing bit i: every index from i on takes the value of the next one, the
// ones below keep theirs, and no byte outside b[i/8] .. b[(n-1)/8] changes.
TEST_F(BitString, RemoveFollowsTheModelAndStaysInItsBytes) {
  for (int round = 0; round < 3000; ++round) {
    const u32 n = 1 + rng_() % 200;
    // About a quarter of the rounds are steered to the last bit, where nothing is left to move
    // down.
    const u32 i = rng_() % 4 == 0 ? n - 1 : rng_() % n;
    Byte *b = random_string(n);
    // Bytes before b[i/8] must not change either.
    std::vector<Byte> before(b, b + bytes_for(n));
    std::vector<bool> m = model_of(b, n);
    m.erase(m.begin() + i);
    ASSERT_EQ(0, bitrr(b, i, n));
    const std::vector<bool> got = model_of(b, n - 1);
    ASSERT_EQ(m, got) << "n " << n << " i " << i;
    for (u32 k = 0; k < i / 8; ++k) ASSERT_EQ(before[k], b[k]) << "byte " << k;
  }
}

TEST_F(BitString, RemoveDoesNotTouchBytesPastTheString) {
  Byte buf[8];
  // At most 5 of the 8 bytes belong to the string, so at least three 0xA5 bytes follow it and show
  // a stray write.
  for (u32 n = 1; n <= 40; ++n) {
    for (u32 i = 0; i < n; ++i) {
      memset(buf, 0xA5, sizeof buf);
      ASSERT_EQ(0, bitrr(buf, i, n));
      for (u32 k = bytes_for(n); k < sizeof buf; ++k)
        ASSERT_EQ(0xA5, buf[k]) << "n " << n << " i " << i;
    }
  }
}

TEST(BitOps, RemoveExamples) {
  // 0xb5 is 10110101; dropping bit 0 leaves 1011010, which is 0x5a. The mask hides bit 7, which
  // lies past the new length of 7.
  Byte b[2] = {0xb5, 0};
  EXPECT_EQ(0, bitrr(b, 0, 8));
  EXPECT_EQ(0x5a, b[0] & 0x7f);
  b[0] = 0xff;
  EXPECT_EQ(0, bitrr(b, 3, 8));
  EXPECT_EQ(0x7f, b[0] & 0x7f);
  // Only bits 7 and 8 are set. Removing bit 7 must carry bit 8 across the byte border into its
  // place, leaving the second byte empty.
  b[0] = 0x80;
  b[1] = 0x01;
  EXPECT_EQ(0, bitrr(b, 7, 16));
  EXPECT_EQ(0x80, b[0]);
  EXPECT_EQ(0x00, b[1]);
}

TEST_F(BitString, CountCountsAPartialLastByteWhole) {
  for (int round = 0; round < 500; ++round) {
    const u32 n = 1 + rng_() % 600;
    Byte *b = random_string(n);
    u32 want = 0;
    for (u32 k = 0; k < bytes_for(n) * 8; ++k) want += (b[k / 8] >> (k % 8)) & 1;
    ASSERT_EQ(want, bitcnt(b, n)) << "n " << n;
  }
  // A length of 9 takes in both bytes, so bit 15 counts although it is past the length: 8 + 1 = 9.
  // A length of 8 stops after the first byte.
  const Byte two[2] = {0xff, 0x80};
  EXPECT_EQ(9u, bitcnt(two, 9));
  EXPECT_EQ(8u, bitcnt(two, 8));
  EXPECT_EQ(0u, bitcnt(nullptr, 8));
  EXPECT_EQ(0u, bitcnt(two, 0));
}

TEST(BitOps, MasksForEveryWidth) {
  for (unsigned w = 0; w < 256; ++w) {
    // Shifting by the full width of the type is undefined in C++, so that width has a case of its
    // own. Widths above it are expected to give 0.
    const u32 want32 = w == 0 || w > 32 ? 0 : w == 32 ? 0xffffffffu : (1u << w) - 1;
    const u64 want64 = w == 0 || w > 64 ? 0 : w == 64 ? ~0ull : (1ull << w) - 1;
    EXPECT_EQ(want32, bitmsk(static_cast<Byte>(w))) << w;
    EXPECT_EQ(want64, bitmsk64(static_cast<Byte>(w))) << w;
  }
  EXPECT_EQ(0x7fffffffu, bitmsk(31));
  EXPECT_EQ(0x1ffffffffull, bitmsk64(33));
  for (unsigned k = 0; k < 8; ++k) EXPECT_EQ((1u << k) - 1, wexbits_BitMask1[k]);
}

}  // namespace
