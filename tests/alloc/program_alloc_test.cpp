// SPDX-License-Identifier: MIT
// zepmem_test without memory for its buffer: one message, exit code 2, no table.
#include <gtest/gtest.h>

#include "support/failing_alloc.h"
#include "zepmem_test/capture.h"

namespace {

TEST(ProgramAllocation, NoBufferMeansExitTwoAndOneMessage) {
  char arg0[] = "zepmem_test";
  char *argv[] = {arg0, nullptr};
  int rc = -1;
  const std::string out = zep::test::capture_report([&] {
    zep::test::FailingAllocations fail;
    rc = zepreport_Main(1, argv);
  });
  EXPECT_EQ(2, rc);
  EXPECT_EQ("Failure to allocate memory.\n", out);
}

}  // namespace
