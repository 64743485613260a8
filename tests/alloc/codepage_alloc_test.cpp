// SPDX-License-Identifier: MIT
// The shared conversion buffer under allocation failure: no buffer gives
// null, a buffer that cannot grow gives the text converted so far, cut at a
// character boundary and terminated, an allocator that changes errno on
// success changes nothing, and growth goes by 1024 bytes from 1024. Each
// test starts in a fresh process, before any conversion has allocated the
// buffer.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/failing_alloc.h"
#include "support/fresh_process.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::ErrnoChangingAllocations;
using zep::test::FailingAllocations;
using zep::test::in_fresh_process;
using zep::test::RefusedOnce;

using Convert = char *(*)(const char *, int);
char *to_latin1(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 0); }
char *to_latin1_crlf(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 1); }

// head, then n copies of unit.
std::string times(size_t n, const std::string &unit, const char *head = "") {
  std::string s = head;
  while (n-- != 0) s += unit;
  return s;
}

// A digit text that shows a byte left out anywhere.
std::string digits(size_t n) {
  std::string s(n, '0');
  for (size_t i = 0; i < n; ++i) s[i] = char('0' + i % 10);
  return s;
}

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

// Only the first block is refused: that conversion gives null, the next one
// allocates and is whole.
TEST(ConversionBufferAllocation, RefusedFirstBlockFailsOneConversion) {
  in_fresh_process([]() -> const char * {
    RefusedOnce refuse(1);
    if (zeptool_UTF8toCP1252("a\nb", 0) != nullptr) return "a result without a buffer";
    const char *r = zeptool_UTF8toCP1252("a\nb", 0);
    if (r == nullptr || strcmp(r, "a\r\nb") != 0) return "the next conversion is not whole";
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

// unit between digits, placed so that its output starts at byte 1023: the
// first growth comes exactly there.
std::string at_cut(const char *unit) { return digits(1023) + unit + digits(100); }

// The first growth (from 1024 to 2048 bytes) is refused and the next one
// would be allowed: the conversion stops where the refusal came, so the
// result is the whole conversion up to a character boundary (no lone lead
// byte, no CR without its LF) and nothing after it. The next call is whole.
TEST(ConversionBufferAllocation, RefusedGrowthEndsTheTextOnACharacterBoundary) {
  const struct {
    const char *name;
    Convert f;
    std::string in, whole;
    size_t kept;  // bytes of whole the cut result holds
  } cases[] = {
      // 1 + 3 * 340 bytes fit; the 341st euro sign would need byte 1023.
      {"CP1252toUTF8", zeptool_CP1252toUTF8, times(400, std::string(1, '\x80'), "a"),
       times(400, "\xE2\x82\xAC", "a"), 1021},
      // The lead byte of the 512th e-acute would take byte 1023.
      {"ISO8859_1toUTF8", zeptool_ISO8859_1toUTF8, times(600, std::string(1, '\xE9'), "a"),
       times(600, "\xC3\xA9", "a"), 1023},
      {"ISO8859_1toUTF8 even", zeptool_ISO8859_1toUTF8, std::string(600, '\xE9'),
       times(600, "\xC3\xA9"), 1022},
      {"UTF8toISO8859_1", to_latin1, digits(1500), digits(1500), 1023},
      {"UTF8toCP1252", zeptool_UTF8toCP1252, times(750, "\xC3\xA9") + digits(800),
       std::string(750, '\xE9') + digits(800), 1023},
      // The refusal comes exactly at a two-byte UTF-8 character ...
      {"UTF8toCP1252 at e-acute", zeptool_UTF8toCP1252, at_cut("\xC3\xA9"), at_cut("\xE9"), 1023},
      {"UTF8toISO8859_1 at e-acute", to_latin1, at_cut("\xC3\xA9"), at_cut("\xE9"), 1023},
      {"UTF8toCP1252 at a-macron", zeptool_UTF8toCP1252, at_cut("\xC4\x81"), at_cut("_"), 1023},
      // ... and exactly at a byte the code page has no character for.
      {"CP1252toUTF8 at 0x81", zeptool_CP1252toUTF8, at_cut("\x81"), at_cut("_"), 1023},
      {"ISO8859_1toUTF8 at 0x85", zeptool_ISO8859_1toUTF8, at_cut("\x85"), at_cut("_"), 1023},
      // The CR LF of a line end goes in whole or not at all.
      {"UTF8toISO8859_1 crlf", to_latin1_crlf, digits(1022) + "\n" + digits(600),
       digits(1022) + "\r\n" + digits(600), 1022},
      {"UTF8toCP1252 crlf", zeptool_UTF8toCP1252, digits(1022) + "\n" + digits(600),
       digits(1022) + "\r\n" + digits(600), 1022},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    in_fresh_process([&c]() -> const char * {
      {
        RefusedOnce refuse(2);  // the first block is allowed, its first growth refused
        const char *r = c.f(c.in.c_str(), 0);
        if (r == nullptr) return "null after a refused growth";
        if (c.whole.substr(0, c.kept) != r) return "not the whole conversion up to the cut";
        // The refusal is over: the same conversion is whole.
        r = c.f(c.in.c_str(), 0);
        if (r == nullptr || c.whole != r) return "the next conversion is not whole";
      }
      return nullptr;
    });
  }
}

// ISO C lets a successful allocation change errno: nothing reads it as a
// failure.
TEST(ConversionBufferAllocation, ErrnoChangedBySuccessfulAllocationsIsNoFailure) {
  in_fresh_process([]() -> const char * {
    ErrnoChangingAllocations clobber(ENOMEM);
    const std::string in = times(3000, std::string(1, '\x80'), "a");
    const std::string whole = times(3000, "\xE2\x82\xAC", "a");
    const char *r = zeptool_CP1252toUTF8(in.c_str(), 0);  // the first block and 8 growths
    if (r == nullptr || whole != r) return "CP1252toUTF8 not whole";
    r = zeptool_UTF8toCP1252(whole.c_str(), 0);
    if (r == nullptr || in != r) return "UTF8toCP1252 not whole";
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
