// SPDX-License-Identifier: MIT
// memlen32 counts through the C library's wide-string length: checked here
// against a plain count, with elements that read as negative wide characters,
// strings whose terminator is the last element before an inaccessible page,
// and strings that break the alignment rule (counted one by one).
#include <gtest/gtest.h>
#include <string.h>

#include "support/guarded.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::GuardedPages;

u32 plain_length(const Byte *s) {
  for (u32 n = 0;; ++n) {
    u32 e;
    memcpy(&e, s + size_t{n} * 4, 4);
    if (e == 0) return n;
  }
}

TEST(WideLength, CountsTheElementsBeforeTheFirstZero) {
  GuardedPages g(4096 * 4 + 64);
  const auto entries = zep::test::implementations(memlen32_f);
  for (size_t mis : {0, 1, 2, 3}) {  // 1 to 3: outside the contract, kept
    for (u32 len = 0; len <= 4095; len += len < 80 ? 1 : 97) {
      // The terminator is the last element before the trailing guard.
      Byte *s = g.end() - mis - (size_t{len} + 1) * 4;
      for (u32 k = 0; k < len; ++k) {
        const u32 e = k % 3 == 0 ? 0x80000000u | k : k % 3 == 1 ? ~0u - k : (k + 1) << 8;
        memcpy(s + size_t{k} * 4, &e, 4);
      }
      memset(s + size_t{len} * 4, 0, 4);
      for (const auto &f : entries)
        ASSERT_EQ(plain_length(s), f(reinterpret_cast<const u32 *>(s)))
            << f.name << ", length " << len << ", " << mis << " bytes off";
    }
  }
}

}  // namespace
