// SPDX-License-Identifier: MIT
/* Calls every slot once on a small array whose answer is known, then checks
 * that the slot holds one of its table's entries: the selection stores an
 * entry as the table holds it, and a program's own view of the table must
 * agree with it (indirect functions are resolved in the table, not reached
 * through a stub of the program's). Prints "slots ok" when all hold. */
#include <stdio.h>
#include <string.h>

#include "zepmem.h"

// Four arrays, one for each element width, are filled with 3 and given a single 9 at index 70, so
// the search checks share one expected position. main makes the calls first and looks at the slots
// afterwards, because a slot is compared with its table only once a call has gone through it. Both
// kinds of check add to this counter and carry on, and its final value decides the exit status.
static int failures = 0;

// Prints and counts a failed check instead of stopping, so one run reports the wrong results of
// later calls too.
static void expect(int ok, const char *what) {
  if (!ok) {
    printf("wrong result: %s\n", what);
    ++failures;
  }
}

/* The slot equals one of the first k_<slot>_NF entries of its table. */
#define EXPECT_ENTRY(slot)                                                      \
  do {                                                                          \
    int found_ = 0;                                                             \
    for (int i_ = 0; i_ < k_##slot##_NF; ++i_) found_ |= slot == slot##_f[i_];  \
    if (!found_) {                                                              \
      printf("%s holds no entry of %s_f after its first call\n", #slot, #slot); \
      ++failures;                                                               \
    }                                                                           \
  } while (0)

// Length of the arrays in elements, not bytes: the same N goes to the calls of each width.
#define N 100

int main(void) {
  uint8_t b[N];
  uint16_t w[N];
  uint32_t d[N];
  uint64_t q[N];
  // The fills have to come first: the arrays start uninitialised, and the later checks count on 3
  // in the other elements.
  memset8(b, 3, N);
  memset16(w, 3, N);
  memset32(d, 3, N);
  memset64(q, 3, N);
  expect(b[N - 1] == 3 && w[N - 1] == 3 && d[N - 1] == 3 && q[N - 1] == 3, "fills");
  // The only element that differs from the filler, so a search for 9 has one right answer, index
  // 70.
  b[70] = w[70] = 9;
  d[70] = q[70] = 9;
  expect(memsearch8(b, 9, N) == b + 70, "memsearch8");
  expect(memsearch16(w, 9, N) == w + 70, "memsearch16");
  expect(memsearch32(d, 9, N) == d + 70, "memsearch32");
  expect(memsearch64(q, 9, N) == q + 70, "memsearch64");
  uint32_t pos[N];
  // pos is uninitialised, so pos[0] is read only after the count has proved to be 1.
  expect(memsearch8a(pos, b, 9, N) == 1 && pos[0] == 70, "memsearch8a");
  // The range 5 to 10 takes in 9 and leaves out the filler 3.
  expect(memsearch8r(b, 5, 10, N) == b + 70, "memsearch8r");
  expect(memsearch16r(w, 5, 10, N) == w + 70, "memsearch16r");
  expect(memsearch32r(d, 5, 10, N) == d + 70, "memsearch32r");
  expect(memsearch64r(q, 5, 10, N) == q + 70, "memsearch64r");
  // 3 and 9 are positive in signed and unsigned types alike, so the casts leave the expected
  // position unchanged.
  expect(memsearch8ri((const int8_t *)b, 5, 10, N) == (const int8_t *)b + 70, "memsearch8ri");
  expect(memsearch16ri((const int16_t *)w, 5, 10, N) == (const int16_t *)w + 70, "memsearch16ri");
  expect(memsearch32ri((const int32_t *)d, 5, 10, N) == (const int32_t *)d + 70, "memsearch32ri");
  expect(memsearch64ri((const int64_t *)q, 5, 10, N) == (const int64_t *)q + 70, "memsearch64ri");
  /* 9 is 1001: bits 3 and 0 set, 3 is 0011 */
  expect(bitmapsearch8(b, 1, 3, 1, N) == b + 70, "bitmapsearch8");
  expect(bitmapsearch16(w, 1, 3, 1, N) == w + 70, "bitmapsearch16");
  expect(bitmapsearch32(d, 1, 3, 1, N) == d + 70, "bitmapsearch32");
  expect(bitmapsearch64(q, 1, 3, 1, N) == q + 70, "bitmapsearch64");
  // 0x90 is 9 shifted left by 4; the filler 3 shifted the same way gives 0x30 and does not match.
  expect(bitmapsearch8s(b, 0x90, 4, 4, N) == b + 70, "bitmapsearch8s");
  expect(bitmapsearch16s(w, 0x90, 4, 4, N) == w + 70, "bitmapsearch16s");
  expect(bitmapsearch32s(d, 0x90, 4, 4, N) == d + 70, "bitmapsearch32s");
  expect(bitmapsearch64s(q, 0x90, 4, 4, N) == q + 70, "bitmapsearch64s");
  expect(bitmapsearch8r(b, 1, 1, 3, 1, N) == b + 70, "bitmapsearch8r");
  expect(bitmapsearch16r(w, 1, 1, 3, 1, N) == w + 70, "bitmapsearch16r");
  expect(bitmapsearch32r(d, 1, 1, 3, 1, N) == d + 70, "bitmapsearch32r");
  expect(bitmapsearch64r(q, 1, 1, 3, 1, N) == q + 70, "bitmapsearch64r");
  // Start value 1, 99 elements of 3 and one 9: 1 + 297 + 9 = 307. This has to run before d[80] is
  // cleared, which would lower the sum by 3.
  expect(ChkSum32(d, N, 1) == 1 + 3u * (N - 1) + 9, "ChkSum32");
  // Up to here no element is zero, so the length calls need this terminator to stop inside the
  // arrays; the first zero at index 80 makes each length 80.
  b[80] = w[80] = 0;
  d[80] = q[80] = 0;
  expect(memlen8(b) == 80 && memlen16(w) == 80 && memlen32(d) == 80 && memlen64(q) == 80,
         "lengths");
  // 22 is the length of the text without its terminating null; "hay" begins at offset 14.
  expect(StrnStr("a needle in a haystack", "hay", 22) != NULL, "StrnStr");

  EXPECT_ENTRY(memset8);
  EXPECT_ENTRY(memset16);
  EXPECT_ENTRY(memset32);
  EXPECT_ENTRY(memset64);
  EXPECT_ENTRY(memsearch8);
  EXPECT_ENTRY(memsearch16);
  EXPECT_ENTRY(memsearch32);
  EXPECT_ENTRY(memsearch64);
  EXPECT_ENTRY(memsearch8a);
  EXPECT_ENTRY(memsearch8r);
  EXPECT_ENTRY(memsearch16r);
  EXPECT_ENTRY(memsearch32r);
  EXPECT_ENTRY(memsearch64r);
  EXPECT_ENTRY(memsearch8ri);
  EXPECT_ENTRY(memsearch16ri);
  EXPECT_ENTRY(memsearch32ri);
  EXPECT_ENTRY(memsearch64ri);
  EXPECT_ENTRY(bitmapsearch8);
  EXPECT_ENTRY(bitmapsearch16);
  EXPECT_ENTRY(bitmapsearch32);
  EXPECT_ENTRY(bitmapsearch64);
  EXPECT_ENTRY(bitmapsearch8s);
  EXPECT_ENTRY(bitmapsearch16s);
  EXPECT_ENTRY(bitmapsearch32s);
  EXPECT_ENTRY(bitmapsearch64s);
  EXPECT_ENTRY(bitmapsearch8r);
  EXPECT_ENTRY(bitmapsearch16r);
  EXPECT_ENTRY(bitmapsearch32r);
  EXPECT_ENTRY(bitmapsearch64r);
  EXPECT_ENTRY(ChkSum32);
  EXPECT_ENTRY(memlen8);
  EXPECT_ENTRY(memlen16);
  EXPECT_ENTRY(memlen32);
  EXPECT_ENTRY(memlen64);
  EXPECT_ENTRY(StrnStr);
  if (failures != 0) return 1;
  puts("slots ok");
  return 0;
}
