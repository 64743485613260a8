// SPDX-License-Identifier: MIT
// Concurrent first calls: eight threads released at once into the same
// unselected slot. Each may run the selector; every call must still give
// its own right result, and the slot must end on an entry of its table.
// Each test re-arms its slots, and ctest runs each in a process of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

#include "zepmem.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 25;

// Starts kThreads threads, holds them until all are running, releases them
// together into call(t) and waits for them.
template <typename Call>
void race(Call call) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load(std::memory_order_acquire)) {
      }
      call(t);
    });
  while (ready.load() < kThreads) {
  }
  go.store(true, std::memory_order_release);
  for (std::thread &th : threads) th.join();
}

template <typename Fn, size_t N>
bool in_table(Fn *slot, Fn *const (&table)[N]) {
  return std::find(std::begin(table), std::end(table), slot) != std::end(table);
}

// A fill, with the nested selection of memset32 racing as well.
TEST(ConcurrentFirstCall, Fill) {
  for (int round = 0; round < kRounds; ++round) {
    memset8 = Init_memset8;
    memset32 = Init_memset32;
    Byte buf[kThreads][1001];
    memset(buf, 0, sizeof buf);
    race([&](int t) { memset8(buf[t] + 1, static_cast<Byte>(t + 1), 999); });
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(0, buf[t][0]);
      EXPECT_EQ(0, buf[t][1000]);
      for (int k = 1; k < 1000; ++k) ASSERT_EQ(t + 1, buf[t][k]) << "thread " << t << " byte " << k;
    }
    EXPECT_TRUE(in_table(memset8, memset8_f));
    EXPECT_TRUE(in_table(memset32, memset32_f));
  }
}

// A value search; each thread's match lies elsewhere (head, block, tail).
TEST(ConcurrentFirstCall, ValueSearch) {
  for (int round = 0; round < kRounds; ++round) {
    memsearch16 = Init_memsearch16;
    memset32 = Init_memset32;
    memset16 = Init_memset16;
    alignas(16) Word data[kThreads][300] = {};
    const Word *got[kThreads], *field[kThreads];
    for (int t = 0; t < kThreads; ++t) data[t][t * 37 + 1] = 0x5a5a;
    // The SSE2 field search fills its vectors through memset16, which every
    // thread may be selecting; its field (bits 4..11) is 0xA5 only there.
    race([&](int t) {
      got[t] = memsearch16(data[t], 0x5a5a, 300);
      field[t] = bitmapsearch16_f[1](data[t], 0xA5, 4, 8, 300);
    });
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(&data[t][t * 37 + 1], got[t]) << "thread " << t;
      EXPECT_EQ(&data[t][t * 37 + 1], field[t]) << "thread " << t;
    }
    EXPECT_TRUE(in_table(memsearch16, memsearch16_f));
    EXPECT_TRUE(in_table(memset16, memset16_f));
    EXPECT_TRUE(in_table(memset32, memset32_f));
  }
}

TEST(ConcurrentFirstCall, Checksum) {
  for (int round = 0; round < kRounds; ++round) {
    ChkSum32 = Init_ChkSum32;
    memset32 = Init_memset32;
    alignas(16) u32 words[kThreads][203];
    u32 want[kThreads], got[kThreads];
    for (int t = 0; t < kThreads; ++t) {
      want[t] = 0x1000u * t;
      for (u32 k = 0; k < 203; ++k) want[t] += words[t][k] = k * 2654435761u + t;
    }
    race([&](int t) { got[t] = ChkSum32(words[t], 203, 0x1000u * t); });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(want[t], got[t]) << "thread " << t;
    EXPECT_TRUE(in_table(ChkSum32, ChkSum32_f));
  }
}

// A first-entry family whose entry scans through a timing-selected slot:
// StrnStr stores its only entry while memsearch8 is being timed.
TEST(ConcurrentFirstCall, FirstEntry) {
  static const char hay[] = "the haystack holds a needle, then another needle";
  for (int round = 0; round < kRounds; ++round) {
    StrnStr = Init_StrnStr;
    memsearch8 = Init_memsearch8;
    memset32 = Init_memset32;
    const char *got[kThreads];
    race([&](int t) { got[t] = StrnStr(hay, t % 2 ? "needle" : "another", sizeof hay - 1); });
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(strstr(hay, t % 2 ? "needle" : "another"), got[t]) << "thread " << t;
    EXPECT_EQ(StrnStr_f[0], StrnStr);
    EXPECT_TRUE(in_table(memsearch8, memsearch8_f));
  }
}

// Each thread adds to a set of its own while memsearch32 is unselected:
// every add of a present value finds it, and no set holds a duplicate.
TEST(ConcurrentFirstCall, SetAdd) {
  for (int round = 0; round < kRounds; ++round) {
    memsearch32 = Init_memsearch32;
    memset32 = Init_memset32;
    u32 *a[kThreads] = {};
    u32 n[kThreads] = {}, cap[kThreads] = {}, again[kThreads] = {};
    for (int t = 0; t < kThreads; ++t) {
      SetAdd32(&a[t], 7, &n[t], &cap[t]);
      SetAdd32(&a[t], 8 + t, &n[t], &cap[t]);
    }
    race([&](int t) { again[t] = SetAdd32(&a[t], 7, &n[t], &cap[t]); });
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(0u, again[t]) << "thread " << t;
      EXPECT_EQ(2u, n[t]) << "thread " << t;
      free(a[t]);
    }
    EXPECT_TRUE(in_table(memsearch32, memsearch32_f));
  }
}

}  // namespace
