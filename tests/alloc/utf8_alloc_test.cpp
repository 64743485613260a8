// SPDX-License-Identifier: MIT
// The search buffer of zeptool_UTF8strstr under allocation failure: -32 when
// it cannot be had, searches that fit need no allocation, and the next search
// with memory back works. Each test starts in a fresh process, before any
// search has allocated the buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/failing_alloc.h"
#include "support/fresh_process.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::FailingAllocations;
using zep::test::in_fresh_process;

TEST(SearchBufferAllocation, FailsWithMinus32AndRecovers) {
  in_fresh_process([]() -> const char * {
    {
      FailingAllocations fail;
      if (zeptool_UTF8strstr("Hello World", "lowo") != -32) return "first search without memory";
    }
    if (zeptool_UTF8strstr("Hello World", "lowo") != 0) return "search with memory back";
    const std::string big(600, 'x');  // needs a second 512-byte block
    {
      FailingAllocations fail;
      const unsigned long before = allocation_calls();
      if (zeptool_UTF8strstr("Hello World", "World") != 0) return "search that fits the block";
      if (allocation_calls() != before) return "a search that fits allocated";
      if (zeptool_UTF8strstr(big.c_str(), "y") != -32) return "growth without memory";
      // The failed growth leaves no buffer: even a small search needs one now.
      if (zeptool_UTF8strstr("abc", "b") != -32) return "small search after a failed growth";
    }
    if (zeptool_UTF8strstr(big.c_str(), "y") != 1) return "large search with memory back";
    if (zeptool_UTF8strstr(big.c_str(), "X") != 0) return "large search finds";
    return nullptr;
  });
}

TEST(SearchBufferAllocation, RefusedLengthsTouchNoMemory) {
  in_fresh_process([]() -> const char * {
    const std::string huge(65023, 'a');
    FailingAllocations fail;
    const unsigned long before = allocation_calls();
    if (zeptool_UTF8strstr(huge.c_str(), "a") != -1) return "too long for 16 bits";
    if (zeptool_UTF8strstr("a", huge.c_str()) != 1) return "pattern longer than text";
    if (zeptool_UTF8strstr("", "a") != -1) return "empty text";
    if (allocation_calls() != before) return "allocated for a refused search";
    return nullptr;
  });
}

}  // namespace
