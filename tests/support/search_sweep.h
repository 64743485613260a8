// SPDX-License-Identifier: MIT
// search_sweep.h: the sweep every first-match search goes through. An entry
// is compared with an oracle for counts 0..300 and some large ones, at every
// start offset of a 64-byte window that the element width allows, once
// directly after the leading guard page and once ending at (or just before)
// the trailing one, with matches planted at the first element, in the head,
// around the first block, around the tail and at the last element.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "zepmem/scan.hpp"
#include "zeptypes.h"

namespace zep::test {

struct SweepShape {
  std::vector<u32> counts;
  u32 window = 64;           // start offsets 0 .. window-1 bytes, in element steps
  bool every_block = false;  // probe each 16-byte block instead of the edges
};

inline SweepShape full_sweep() {
  SweepShape s;
  for (u32 n = 0; n <= 300; ++n) s.counts.push_back(n);
  for (u32 n : {511u, 512u, 513u, 1000u, 4096u + 17u}) s.counts.push_back(n);
  return s;
}

// Counts around every threshold and block edge, for sweeps repeated over many
// arguments (bit fields).
inline SweepShape short_sweep() {
  SweepShape s;
  for (u32 n : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 63u, 100u, 257u})
    s.counts.push_back(n);
  return s;
}

// Counts around each of the first five multiples of the SSE2 scan's half
// step (full steps are two of them), a block and more either side; with the
// head lengths of the start offsets they leave half and full steps with a
// block more or less, and a tail or none. Every block is probed, so a match
// in each position of a step, and in the blocks left over, is seen.
template <typename T>
SweepShape step_sweep() {
  constexpr u32 per_block = 16 / sizeof(T);
  constexpr u32 step = zep::detail::k_scan_half_step_blocks * per_block;
  SweepShape s;
  for (u32 k = 1; k <= 5; ++k)
    for (u32 n = k * step - per_block - 1; n <= k * step + per_block + 1; ++n)
      s.counts.push_back(n);
  s.every_block = true;
  return s;
}

// Elements before the first 16-byte boundary at or after p.
template <typename T>
u32 head_length(const T *p) {
  const u32 mis = static_cast<u32>(reinterpret_cast<uintptr_t>(p) & 15);
  return mis == 0 ? 0 : (16 - mis) / sizeof(T);
}

// One element index in every 16-byte block of the n elements at p (a
// different lane in each), and the head's ends.
template <typename T>
std::vector<u32> block_positions(const T *p, u32 n) {
  constexpr u32 per_block = 16 / sizeof(T);
  const u32 head = head_length(p);
  std::vector<u32> out;
  // An array shorter than the head is all head.
  for (u32 at : {0u, std::min(head, n) - 1})
    if (head != 0 && at < n && (out.empty() || out.back() != at)) out.push_back(at);
  for (u32 b = 0; head + b * per_block < n; ++b) {
    const u32 at = head + b * per_block + b % per_block;
    out.push_back(at < n ? at : n - 1);
  }
  return out;
}

// Element indexes worth a match for an array of n elements at p: the ends,
// the head before the first 16-byte boundary, the first two blocks and the
// edges of the tail.
template <typename T>
std::vector<u32> probe_positions(const T *p, u32 n) {
  constexpr u32 per_block = 16 / sizeof(T) ? 16 / sizeof(T) : 1;
  const u32 head = head_length(p);
  const u32 body_end = n > head ? head + (n - head) / per_block * per_block : n;
  std::vector<u32> k = {0,
                        1,
                        head / 2,
                        head - 1,
                        head,
                        head + 1,
                        head + per_block - 1,
                        head + per_block,
                        n / 2,
                        body_end - 1,
                        body_end,
                        body_end + 1,
                        n - 2,
                        n - 1};
  std::vector<u32> out;
  for (u32 i : k)
    if (i < n && std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
  return out;
}

// find(p, n) and oracle(p, n) return the match as a pointer (any type) or
// null; background(k) gives element k of a non-matching filling, hit a
// matching element. Each probe plants hit at one position and at the last
// element, so that the lowest-addressed match must win.
template <typename T, typename Find, typename Oracle, typename Background>
void sweep_search(Find find, Oracle oracle, Background background, T hit,
                  const SweepShape &shape = full_sweep()) {
  const u32 max_count = *std::max_element(shape.counts.begin(), shape.counts.end());
  GuardedPages g(max_count * sizeof(T) + shape.window + 64);
  std::vector<T> filling(max_count);
  for (u32 k = 0; k < max_count; ++k) filling[k] = background(k);
  for (u32 n : shape.counts) {
    for (int layout = 0; layout < 2; ++layout) {
      for (u32 off = 0; off < shape.window; off += sizeof(T)) {
        T *p =
            layout == 0 ? g.starting_after_guard<T>(off) : reinterpret_cast<T *>(g.end() - off) - n;
        std::copy(filling.begin(), filling.begin() + n, p);
        // The message is built only on a failure: the sweep makes millions of calls.
        auto check = [&](long planted) {
          const void *want = oracle(p, n);
          const void *got = find(p, n);
          ASSERT_EQ(want, got) << "count " << n << (layout ? ", ending " : ", starting ") << off
                               << " bytes from the guard, planted at "
                               << (planted < 0 ? std::string("none") : std::to_string(planted));
        };
        check(-1);
        if (testing::Test::HasFatalFailure()) return;
        for (u32 at : shape.every_block ? block_positions(p, n) : probe_positions(p, n)) {
          const T before = p[at];
          const T last = p[n - 1];
          p[at] = hit;
          p[n - 1] = hit;
          check(at);
          p[at] = before;
          p[n - 1] = last;
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace zep::test
