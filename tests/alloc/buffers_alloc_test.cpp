// SPDX-License-Identifier: MIT
// The scratch-buffer ring without memory: requests give null, the texts made
// in the ring give the empty text, nothing handed out before is lost, and the
// ring works again once memory is back.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/failing_alloc.h"
#include "support/fresh_process.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::ErrnoChangingAllocations;
using zep::test::FailingAllocations;
using zep::test::in_fresh_process;
using zep::test::RefusedOnce;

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

// ---- the heap as ISO C allows it: one refusal, and errno changed on success

// The k-th allocation of a call refused, for every k the call makes, while
// every successful allocation sets errno: each result is whole or the empty
// text, a refused call succeeds when repeated, %m shows the caller's errno,
// the caller's errno is kept on success, and the last texts handed out
// before stay intact. sizes ascend, so every call has to grow what it uses.
// Gives what failed, or nullptr.
template <typename Make>
const char *refuse_each_allocation(const std::vector<u32> &sizes, Make make) {
  static std::string why;
  ErrnoChangingAllocations clobber(ENOMEM);
  for (const u32 size : sizes) {
    for (unsigned long k = 1;; ++k) {
      const char *kept = zeptool_Print("kept %u %lu", size, k);
      const std::string kept_text = kept;
      std::string want;
      errno = EACCES;
      const unsigned long before = allocation_calls();
      const char *got;
      {
        RefusedOnce refuse(k);
        got = make(size, want);
      }
      const unsigned long made = allocation_calls() - before;
      const size_t n = strnlen(got, want.size() + 1);
      why = "size " + std::to_string(size) + ", allocation " + std::to_string(k) + ": ";
      if (kept_text != kept) return (why += "an earlier text was lost").c_str();
      if (k > made) {  // nothing was refused: the call is done
        if (std::string(got, n) != want) return (why += "text not whole").c_str();
        if (errno != EACCES) return (why += "caller's errno not kept").c_str();
        break;
      }
      if (*got != 0) return (why += "refused call gives no empty text").c_str();
      errno = EACCES;
      got = make(size, want);
      if (std::string(got, strnlen(got, want.size() + 1)) != want)
        return (why += "repeated call not whole").c_str();
    }
  }
  return nullptr;
}

TEST(RingHeap, PrintRefusedOnceAndChangingErrno) {
  in_fresh_process([]() -> const char * {
    // From just below a slot to far beyond: the stack, the staging block and
    // both slots each have to grow somewhere on the way.
    const std::vector<u32> sizes = {1, 400, 511, 512, 513, 600, 1100, 5000, 70000, 300000};
    return refuse_each_allocation(sizes, [](u32 size, std::string &want) {
      const std::string fill(size, 'p');
      want = fill + strerror(EACCES);
      return zeptool_Print("%s%m", fill.c_str());
    });
  });
}

TEST(RingHeap, SlotsRefusedOnceAndChangingErrno) {
  in_fresh_process([]() -> const char * {
    const std::vector<u32> sizes = {1, 300, 600, 1500, 9000, 30000};
    const char *failed = refuse_each_allocation(sizes, [](u32 size, std::string &want) {
      want = std::string(size, 'f');
      return zeptool_GetTokenStr(("a," + want + ",b").c_str(), ',', 1);
    });
    if (failed) return failed;
    failed = refuse_each_allocation({40000, 90000}, [](u32 size, std::string &want) {
      u32 got = size;
      char *buf = zeptool_GetBuf(&got);
      want = std::string(size - 1, 'g');
      if (!buf) return "";
      if (got < size) return "?";
      memcpy(buf, want.c_str(), size);
      return static_cast<const char *>(buf);
    });
    if (failed) return failed;
    return refuse_each_allocation({255}, [](u32 size, std::string &want) {
      want = std::string(size, ' ');
      return zeptool_Ident(Byte(size));
    });
  });
}

// The first pass measures the text with the caller's errno, the staging
// block grows (and the allocator changes errno), and the second pass must
// show the same errno: otherwise the copy of the first pass's length holds a
// text of another length, without its terminator or cut short.
TEST(RingHeap, PrintShowsTheCallersErrnoAfterGrowing) {
  in_fresh_process([]() -> const char * {
    const struct { int caller, allocator; } pairs[] = {{EACCES, ENOMEM}, {ENOMEM, EACCES}};
    u32 size = 512;
    for (const auto &p : pairs) {
      ErrnoChangingAllocations clobber(p.allocator);
      for (int i = 0; i < 4; ++i, size = size * 3) {  // every text grows the staging block
        const std::string fill(size, 'm'), want = fill + strerror(p.caller);
        errno = p.caller;
        const char *got = zeptool_Print("%s%m", fill.c_str());
        if (std::string(got, strnlen(got, want.size() + 1)) != want)
          return "%m shows another errno or the text lost its terminator";
      }
    }
    return nullptr;
  });
}

}  // namespace
