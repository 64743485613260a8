// SPDX-License-Identifier: MIT
// The search buffer of zeptool_UTF8strstr under allocation failure: -32 when
// it cannot be had, searches that fit need no allocation, the next search
// with memory back works, and an allocator that changes errno on success
// changes nothing. Each test starts in a fresh process, before any
// search has allocated the buffer.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "support/failing_alloc.h"
#include "support/fresh_process.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::ErrnoChangingAllocations;
using zep::test::FailingAllocations;
using zep::test::in_fresh_process;
using zep::test::refuse_allocation_once;
using zep::test::RefusedOnce;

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

// One allocation refused, the next allowed: only the search that met the
// refusal reports -32; the very next one allocates anew and answers.
TEST(SearchBufferAllocation, OneRefusalFailsOneSearch) {
  in_fresh_process([]() -> const char * {
    const std::string big(1000, 'x');  // needs a block of 1024 bytes
    RefusedOnce refuse(1);
    if (zeptool_UTF8strstr("Hello World", "lowo") != -32) return "first search, refused";
    if (zeptool_UTF8strstr("Hello World", "lowo") != 0) return "the next search";
    refuse_allocation_once(1);
    if (zeptool_UTF8strstr(big.c_str(), "X") != -32) return "growth, refused";
    if (zeptool_UTF8strstr("Hello World", "lowo") != 0) return "a small search after it";
    if (zeptool_UTF8strstr(big.c_str(), "X") != 0) return "the large search after it";
    if (zeptool_UTF8strstr(big.c_str(), "xy") != 1) return "the large search, not found";
    return nullptr;
  });
}

TEST(SearchBufferAllocation, ErrnoChangedBySuccessfulAllocationsIsNoFailure) {
  in_fresh_process([]() -> const char * {
    ErrnoChangingAllocations clobber(ENOMEM);
    if (zeptool_UTF8strstr("Hello World", "lowo") != 0) return "first search";
    const std::string big(5000, 'x');
    if (zeptool_UTF8strstr(big.c_str(), "XX") != 0) return "a search that grows the buffer";
    if (zeptool_UTF8strstr(big.c_str(), "xy") != 1) return "not found after growth";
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
