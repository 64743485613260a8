// SPDX-License-Identifier: MIT
// init.cpp: zepmem_init and the clock of the timing selectors. The slots
// start at their selectors by static initialisation, so there is nothing to
// set up; the call exists for callers that expect an initialiser.
#include <time.h>

#include "dispatch.hpp"

namespace zep::detail {

int (*read_clock)(clockid_t, struct timespec *) = clock_gettime;

// CLOCK_MONOTONIC is served by the vDSO, without a system call, and never
// steps with the wall clock. After a failed call ts holds nothing to read.
u64 monotonic_ns() {
  struct timespec ts;
  if (read_clock(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<u64>(ts.tv_sec) * 1000000000u + static_cast<u64>(ts.tv_nsec);
}

u64 (*selection_clock)() = monotonic_ns;

}  // namespace zep::detail

extern "C" int zepmem_init(void) { return 0; }
