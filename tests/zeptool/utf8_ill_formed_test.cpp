// SPDX-License-Identifier: MIT
// Ill-formed UTF-8 by class (RFC 3629): overlong forms, surrogates, values
// above U+10FFFF, 5- and 6-byte leads, FE and FF, lone continuation bytes
// and sequences cut by the end of the text, fed to every function that reads
// UTF-8 and checked against each one's own rule. The decoder reports what it
// decodes; whatever promises converted text ends at the first ill-formed
// character. Every text ends directly before an inaccessible page.
#include <ctype.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/guarded_text.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;
using zep::test::text_at_guard;

struct IllFormed {
  const char *what;
  std::string bytes;
  u32 code;                   // zeptool_UTF8toUC at the form
  int moved;                  // how far it moves the cursor
  short size;                 // zeptool_UTF8charSize of the first byte (pattern rule)
  u32 chars;                  // zeptool_UTF8len of the form alone (leading-ones rule)
  u32 prev;                   // zeptool_UTF8prevChr of "a" + form at its end
  bool cut;                   // a sequence cut short: only ever at the end of a text
  bool kept_by_lower = true;  // zeptool_UTF8ToLower copies it unchanged
};

// clang-format off
const IllFormed k_forms[] = {
    {"overlong 2-byte /",        "\xC0\xAF",                 0x2F,     2, 2, 1, 1, false},
    {"overlong 2-byte |",        "\xC1\xBC",                 0x7C,     2, 2, 1, 1, false},
    {"overlong 2-byte A",        "\xC1\x81",                 0x41,     2, 2, 1, 1, false},
    {"overlong 2-byte LF",       "\xC0\x8A",                 0x0A,     2, 2, 1, 1, false},
    {"overlong 2-byte NUL",      std::string("\xC0\x80", 2), 0,        2, 2, 1, 1, false},
    {"overlong 3-byte /",        "\xE0\x80\xAF",             0x2F,     3, 3, 1, 1, false},
    {"overlong 3-byte LF",       "\xE0\x80\x8A",             0x0A,     3, 3, 1, 1, false},
    {"overlong 3-byte U+07FF",   "\xE0\x9F\xBF",             0x7FF,    3, 3, 1, 1, false},
    {"overlong 4-byte /",        "\xF0\x80\x80\xAF",         0x2F,     4, 4, 1, 1, false},
    {"overlong 4-byte U+FFFF",   "\xF0\x8F\xBF\xBF",         0xFFFF,   4, 4, 1, 1, false},
    {"surrogate U+D800",         "\xED\xA0\x80",             0xD800,   3, 3, 1, 1, false},
    {"surrogate U+DBFF",         "\xED\xAF\xBF",             0xDBFF,   3, 3, 1, 1, false},
    {"surrogate U+DC00",         "\xED\xB0\x80",             0xDC00,   3, 3, 1, 1, false},
    {"surrogate U+DFFF",         "\xED\xBF\xBF",             0xDFFF,   3, 3, 1, 1, false},
    {"surrogate pair U+1F600",   "\xED\xA0\xBD\xED\xB8\x80", 0xD83D,   3, 3, 2, 4, false},
    {"above U+10FFFF",           "\xF4\x90\x80\x80",         0x110000, 4, 4, 1, 1, false},
    {"largest 4-byte form",      "\xF7\xBF\xBF\xBF",         0x1FFFFF, 4, 4, 1, 1, false},
    {"5-byte lead",              "\xF8\x88\x80\x80\x80",     0,        0, 1, 1, 1, false},
    {"5-byte overlong /",        "\xF8\x80\x80\x80\xAF",     0,        0, 1, 1, 1, false},
    {"6-byte lead",              "\xFC\x84\x80\x80\x80\x80", 0,        0, 1, 1, 1, false},
    {"6-byte overlong /",        "\xFC\x80\x80\x80\x80\xAF", 0,        0, 1, 1, 1, false},
    {"FE",                       "\xFE",                     0,        0, 1, 1, 1, false},
    {"FF",                       "\xFF",                     0,        0, 1, 1, 1, false},
    {"lone continuation 80",     "\x80",                     0,        0, 1, 1, 0, false},
    {"lone continuation BF",     "\xBF",                     0,        0, 1, 1, 0, false},
    {"run of continuations",     "\x80\xBF\x80",             0,        0, 1, 3, 0, false},
    {"2-byte lead cut short",    "\xC3",                     0,        0, 2, 1, 1, true, false},
    {"3-byte lead cut short",    "\xE2",                     0,        0, 3, 1, 1, true},
    {"3-byte form cut short",    "\xE2\x82",                 0,        0, 3, 1, 1, true},
    {"4-byte form cut short",    "\xF0\x9F\x98",             0,        0, 4, 1, 1, true},
};
// clang-format on

std::string hex(const std::string &s) {
  std::string h;
  char buf[4];
  for (unsigned char c : s) snprintf(buf, sizeof buf, "%02X ", c), h += buf;
  return h;
}

// Each form in the places a text can hold it: alone, at the end behind a
// letter, and (unless it is cut short) between two letters.
struct Placed {
  std::string before, after;
};
std::vector<Placed> places(const IllFormed &f) {
  if (f.cut) return {{"", ""}, {"A", ""}};
  return {{"", ""}, {"A", ""}, {"", "B"}, {"A", "B"}};
}
std::string lower(const std::string &ascii) {
  std::string s = ascii;
  for (char &c : s) c = char(tolower(c));
  return s;
}

TEST(UTF8IllFormed, DecoderReportsWhatItDecodes) {
  GuardedPages g;
  for (const IllFormed &f : k_forms) {
    for (const Placed &pl : places(f)) {
      const char *s = text_at_guard(g, f.bytes + pl.after);
      const char *cur = s;
      EXPECT_EQ(f.code, zeptool_UTF8toUC(&cur)) << f.what << " / " << pl.after;
      EXPECT_EQ(f.moved, cur - s) << f.what << " / " << pl.after;
    }
  }
}

TEST(UTF8IllFormed, CountsAndCursorsFollowTheirSizeRules) {
  GuardedPages g;
  for (const IllFormed &f : k_forms) {
    const u32 n = u32(f.bytes.size());
    const char *s = text_at_guard(g, f.bytes);
    EXPECT_EQ(f.chars, zeptool_UTF8len(s)) << f.what;
    EXPECT_EQ(f.chars, zeptool_UTF8lenN(s, n)) << f.what;
    EXPECT_EQ(f.chars, zeptool_UTF8lenN(s, ~0u)) << f.what;
    EXPECT_EQ(n, zeptool_UTF8size(s, f.chars)) << f.what;
    EXPECT_EQ(n, zeptool_UTF8size(s, ~0u)) << f.what;  // never past the NUL
    EXPECT_EQ(f.size, zeptool_UTF8charSize(s)) << f.what;

    const char *as = text_at_guard(g, "a" + f.bytes);
    EXPECT_EQ(f.chars + 1, zeptool_UTF8len(as)) << f.what;
    EXPECT_EQ(f.prev, zeptool_UTF8prevChr(as, n + 1)) << f.what;
    EXPECT_EQ(1u + u32(f.size), zeptool_UTF8nextChr(as, 1, n + 1)) << f.what;
    EXPECT_EQ(1u + u32(f.size), zeptool_UTF8skipChr(as, 2)) << f.what;
  }
}

TEST(UTF8IllFormed, LowerCaseCopiesTheBytes) {
  GuardedPages g, out;
  for (const IllFormed &f : k_forms) {
    for (const Placed &pl : places(f)) {
      const std::string src = pl.before + f.bytes + pl.after;
      const std::string kept = f.kept_by_lower ? f.bytes : "";
      const Word size = Word(src.size() + 1);
      char *dst = out.ending_at_guard<char>(size);
      zeptool_UTF8ToLower(dst, text_at_guard(g, src), size);
      EXPECT_EQ(lower(pl.before) + kept + lower(pl.after), std::string(dst))
          << f.what << " / " << hex(src);
      // The byte-wise copy follows the C locale: bytes from 0x80 up stay.
      ToLower(dst, text_at_guard(g, src), size);
      EXPECT_EQ(lower(pl.before) + f.bytes + lower(pl.after), std::string(dst)) << f.what;
    }
  }
}

TEST(UTF8IllFormed, CleanFormAndSearchDropTheForm) {
  GuardedPages g, out, st, gp;
  for (const IllFormed &f : k_forms) {
    for (const Placed &pl : places(f)) {
      const std::string src = pl.before + f.bytes + pl.after;
      const std::string clean = lower(pl.before + pl.after);
      const Word size = 16;
      char *dst = out.ending_at_guard<char>(size);
      Word *steps = st.ending_at_guard<Word>(size + 1u);
      zeptool_CleanUTF8ToLower(dst, text_at_guard(g, src), steps, size);
      // One step per letter kept, the form counted into the one after it
      // (or into the trailing drop), then the 0.
      const Word n = Word(f.bytes.size());
      std::vector<Word> want_steps;
      if (!pl.before.empty()) want_steps.push_back(1);
      want_steps.push_back(pl.after.empty() ? n : Word(n + 1));
      if (!pl.after.empty()) want_steps.push_back(0);
      want_steps.push_back(0);
      EXPECT_EQ(clean, std::string(dst)) << f.what << " / " << hex(src);
      EXPECT_EQ(want_steps, std::vector<Word>(steps, steps + want_steps.size()))
          << f.what << " / " << hex(src);

      // Found only when the form is dropped whole, the letters next to it kept.
      const char *text = text_at_guard(g, "x-x-x-x-x-x" + src);
      EXPECT_EQ(0, zeptool_UTF8strstr(text, text_at_guard(gp, "x" + clean))) << f.what;
      if (!clean.empty()) {
        EXPECT_EQ(1, zeptool_UTF8strstr(text, text_at_guard(gp, "x" + clean + "x"))) << f.what;
      }
      // As a pattern the form cleans away too.
      EXPECT_EQ(0, zeptool_UTF8strstr(text_at_guard(g, "x-x-x-x-x-xab"), text_at_guard(gp, src)))
          << f.what;
    }
  }
}

using Convert = char *(*)(const char *, int);
char *to_latin1(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 0); }
char *to_latin1_crlf(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 1); }
const struct {
  const char *name;
  Convert f;
} k_from_utf8[] = {{"UTF8toISO8859_1", to_latin1},
                   {"UTF8toISO8859_1 crlf", to_latin1_crlf},
                   {"UTF8toCP1252", zeptool_UTF8toCP1252}};

// Overlong "/" or LF, surrogates and values past U+10FFFF end the text like
// any invalid sequence: nothing of them (and nothing after them) comes out.
TEST(UTF8IllFormed, CodePageConvertersEndTheTextAtTheForm) {
  GuardedPages g;
  for (const auto &c : k_from_utf8) {
    for (const IllFormed &f : k_forms) {
      for (const Placed &pl : places(f)) {
        const std::string src = pl.before + f.bytes + pl.after + (pl.after.empty() ? "" : "\n/");
        const char *r = c.f(text_at_guard(g, src), 0);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(pl.before, std::string(r)) << c.name << ": " << f.what << " / " << hex(src);
      }
    }
  }
}

// The shortest forms just inside each boundary of the ill-formed ranges
// still convert.
TEST(UTF8IllFormed, NeighboursOfTheIllFormedRangesConvert) {
  const struct {
    const char *bytes;
    const char *latin1, *cp1252;
  } cases[] = {
      {"\x7F", "\x7F", "\x7F"},
      {"\xC2\x80", "\x80", "\x80"},    // U+0080, the least 2-byte form
      {"\xDF\xBF", "_", "_"},          // U+07FF
      {"\xE0\xA0\x80", "_", "_"},      // U+0800, the least 3-byte form
      {"\xED\x9F\xBF", "_", "_"},      // U+D7FF, below the surrogates
      {"\xEE\x80\x80", "_", "_"},      // U+E000, above them
      {"\xEF\xBF\xBF", "_", "_"},      // U+FFFF
      {"\xF0\x90\x80\x80", "_", "_"},  // U+10000, the least 4-byte form
      {"\xF4\x8F\xBF\xBF", "_", "_"},  // U+10FFFF, the largest code point
      {"\xE2\x82\xAC", "_", "\x80"},   // U+20AC
  };
  GuardedPages g;
  for (const auto &c : cases) {
    const std::string src = std::string("a") + c.bytes + "b";
    EXPECT_EQ(std::string("a") + c.latin1 + "b", to_latin1(text_at_guard(g, src), 0))
        << hex(c.bytes);
    EXPECT_EQ(std::string("a") + c.cp1252 + "b", zeptool_UTF8toCP1252(text_at_guard(g, src), 0))
        << hex(c.bytes);
  }
}

}  // namespace
