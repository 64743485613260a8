// SPDX-License-Identifier: MIT
// fresh_process.h: runs a check in a newly started copy of the test program,
// so that module state left by earlier tests of this process (buffers that
// are allocated once and kept) is not there yet.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

namespace zep::test {

// body returns nullptr when every check held, otherwise what failed. The
// threadsafe death-test style re-executes the program for just this test.
template <typename Body>
void in_fresh_process(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const char *failed = body();
        if (failed != nullptr) fprintf(stderr, "failed: %s\n", failed);
        fflush(stderr);
        _exit(failed == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace zep::test
