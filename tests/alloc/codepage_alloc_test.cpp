// SPDX-License-Identifier: MIT
// The shared conversion buffer under allocation failure: no buffer gives
// null, a buffer that cannot grow gives the shortened, terminated text, and
// growth goes by 1024 bytes from 1024. Each test starts in a fresh process,
// before any conversion has allocated the buffer.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/failing_alloc.h"
#include "support/fresh_process.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::FailingAllocations;
using zep::test::in_fresh_process;

TEST(ConversionBufferAllocation, NoBufferGivesNullUntilMemoryIsBack) {
  in_fresh_process([]() -> const char * {
    {
      FailingAllocations fail;
      if (zeptool_UTF8toISO8859_1("abc", 0, 1) != nullptr) return "UTF8toISO8859_1";
      if (zeptool_ISO8859_1toUTF8("abc", 0) != nullptr) return "ISO8859_1toUTF8";
      if (zeptool_UTF8toCP1252("abc", 0) != nullptr) return "UTF8toCP1252";
      if (zeptool_CP1252toUTF8(nullptr, 0) != nullptr) return "CP1252toUTF8 (null text)";
    }
    const char *r = zeptool_CP1252toUTF8("abc", 0);
    if (r == nullptr || strcmp(r, "abc") != 0) return "conversion with memory back";
    return nullptr;
  });
}

TEST(ConversionBufferAllocation, BufferThatCannotGrowGivesTheShortenedText) {
  in_fresh_process([]() -> const char * {
    const std::string t(1500, 'q');
    {
      FailingAllocations fail(2);  // the first block, but no growth
      const char *r = zeptool_UTF8toCP1252(t.c_str(), 0);
      if (r == nullptr) return "null result";
      if (t.substr(0, 1023) != r) return "not the first 1023 bytes";
      // Line ends still fit where there is room; the rest is left out.
      r = zeptool_UTF8toISO8859_1(("a\nb" + t).c_str(), 0, 1);
      if (r == nullptr || ("a\r\nb" + t).substr(0, 1023) != r) return "CR LF text not shortened";
      // A cut leaves the buffer usable: what fits converts whole.
      r = zeptool_ISO8859_1toUTF8("abc", 0);
      if (r == nullptr || strcmp(r, "abc") != 0) return "short text after a cut";
    }
    const char *r = zeptool_UTF8toCP1252(t.c_str(), 0);
    if (r == nullptr || t != r) return "whole text with memory back";
    return nullptr;
  });
}

TEST(ConversionBufferAllocation, GrowsBy1024From1024) {
  in_fresh_process([]() -> const char * {
    // Calls into the allocator for a result of n bytes.
    auto calls_for = [](size_t n) {
      const std::string t(n, 'z');
      const unsigned long before = allocation_calls();
      const char *r = zeptool_ISO8859_1toUTF8(t.c_str(), 0);
      const bool whole = r != nullptr && t == r;
      return whole ? allocation_calls() - before : 99ul;
    };
    if (calls_for(1023) != 1) return "1023 bytes: one block of 1024";
    if (calls_for(1023) != 0) return "1023 bytes again: no call";
    if (calls_for(1024) != 1) return "1024 bytes: one growth to 2048";
    if (calls_for(2047) != 0) return "2047 bytes: fits in 2048";
    if (calls_for(2048) != 1) return "2048 bytes: one growth to 3072";
    if (calls_for(4096) != 2) return "4096 bytes: two growths to 5120";
    if (calls_for(100) != 0) return "the buffer never shrinks";
    return nullptr;
  });
}

}  // namespace
