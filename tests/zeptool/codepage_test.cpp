// SPDX-License-Identifier: MIT
// ISO 8859-1 and Windows-1252 conversion: every mapped byte and random texts
// against glibc's iconv, the line-end rules, limits, invalid input and the
// growth of the shared buffer. Every input ends directly before an
// inaccessible page.
#include <gtest/gtest.h>
#include <iconv.h>
#include <string.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>

#include "support/guarded.h"
#include "support/guarded_text.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;
using zep::test::text_at_guard;

// iconv's conversion of the whole of in; nothing when it refuses any of it.
std::optional<std::string> iconv_convert(const char *from, const char *to, const std::string &in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char *ip = const_cast<char *>(in.data()), *op = out.data();
  size_t il = in.size(), ol = out.size();
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == size_t(-1) || il != 0) return std::nullopt;
  out.resize(out.size() - ol);
  return out;
}

std::string hex(const std::string &s) {
  std::string h;
  char buf[4];
  for (unsigned char c : s) snprintf(buf, sizeof buf, "%02X ", c), h += buf;
  return h;
}

using Convert = char *(*)(const char *, int);
char *to_latin1(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 0); }
char *to_latin1_crlf(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 1); }

// One code page with its converters in both directions and iconv's name.
struct Page {
  const char *name;
  const char *iconv_name;
  Convert from_utf8, to_utf8;
};
const Page k_pages[] = {
    {"ISO 8859-1", "ISO-8859-1", to_latin1, zeptool_ISO8859_1toUTF8},
    {"Windows-1252", "WINDOWS-1252", zeptool_UTF8toCP1252, zeptool_CP1252toUTF8},
};
const Page &k_latin1 = k_pages[0];
const Page &k_cp1252 = k_pages[1];

std::string run(Convert f, const GuardedPages &g, const std::string &in, int len = 0) {
  const char *r = f(text_at_guard(g, in), len);
  EXPECT_NE(nullptr, r);
  return r != nullptr ? r : "";
}

// Every byte 0x80..0xFF both ways: iconv's mapping where it has one, and "_"
// where it has none (ISO 8859-1's C1 controls, the five unused 1252 bytes).
TEST(CodePage, EveryHighByteAgainstIconv) {
  GuardedPages g;
  for (const Page &p : k_pages) {
    int mapped_80_9f = 0;
    for (int c = 0x80; c <= 0xFF; ++c) {
      const std::string byte(1, char(c));
      const std::optional<std::string> utf8 = iconv_convert(p.iconv_name, "UTF-8", byte);
      const bool mapped = utf8 && (c >= 0xA0 || &p == &k_cp1252);
      EXPECT_EQ(mapped ? *utf8 : "_", run(p.to_utf8, g, byte)) << p.name << " " << c;
      if (mapped && c < 0xA0) ++mapped_80_9f;
      // Back again; U+0080..U+009F come out as the bytes 0x80..0x9F.
      if (utf8) {
        EXPECT_EQ(byte, run(p.from_utf8, g, *utf8)) << p.name << " " << c;
      }
    }
    if (&p == &k_cp1252) {
      EXPECT_EQ(27, mapped_80_9f);
    }
  }
}

// Random texts of the bytes that map both ways (line ends aside).
TEST(CodePage, RandomTextsWithoutLineEndsAgainstIconv) {
  std::mt19937 rng(1252);
  GuardedPages g(16384);
  for (const Page &p : k_pages) {
    std::string usable;
    for (int c = 1; c < 256; ++c) {
      const bool c1 = c >= 0x80 && c < 0xA0;
      if (c == '\r' || c == '\n' || (c1 && &p == &k_latin1)) continue;
      if (iconv_convert(p.iconv_name, "UTF-8", std::string(1, char(c)))) usable += char(c);
    }
    for (int round = 0; round < 300; ++round) {
      // Lengths up to 3000 also take the buffer through two growths.
      std::string t(rng() % 3000, ' ');
      for (char &c : t) c = usable[rng() % usable.size()];
      const std::string utf8 = *iconv_convert(p.iconv_name, "UTF-8", t);
      ASSERT_EQ(utf8, run(p.to_utf8, g, t)) << p.name << " " << hex(t);
      ASSERT_EQ(t, run(p.from_utf8, g, utf8)) << p.name << " " << hex(utf8);
    }
  }
}

struct Case {
  Convert f;
  const char *in;
  int len;
  const char *out;
};

// Each input at the guard.
void expect_cases(std::initializer_list<Case> cases) {
  GuardedPages g;
  for (const auto &c : cases) EXPECT_EQ(c.out, run(c.f, g, c.in, c.len)) << hex(c.in) << c.len;
}

// clang-format off
TEST(CodePage, FromUTF8) {
  expect_cases({
      {to_latin1, "a\xC3\xA9", 0, "a\xE9"},
      {to_latin1, "\xE2\x82\xAC", 0, "_"},
      {to_latin1, "\xF0\x9F\x98\x80", 0, "_"},  // beyond 16 bits too
      {to_latin1, "\xC2\x81", 0, "\x81"},
      {zeptool_UTF8toCP1252, "\xE2\x82\xAC\xE2\x80\x99\xC5\x92", 0, "\x80\x92\x8C"},
      {zeptool_UTF8toCP1252, "\xC3\xA9", 0, "\xE9"},
      {zeptool_UTF8toCP1252, "\xC2\x81", 0, "\x81"},  // U+0080..U+009F pass unchanged
      {zeptool_UTF8toCP1252, "\xE3\x82\xA2", 0, "_"},
      {zeptool_UTF8toCP1252, "\xF0\x9F\x98\x80" "b", 0, "_b"},
      // Limits count characters.
      {zeptool_UTF8toCP1252, "ab", 1, "a"},
      {zeptool_UTF8toCP1252, "a\xC3\xA9\xE2\x82\xAC", 2, "a\xE9"},
      {zeptool_UTF8toCP1252, "a\xC3\xA9\xE2\x82\xAC", 3, "a\xE9\x80"},
      {zeptool_UTF8toCP1252, "abc", -1, "abc"},
      // Invalid or truncated UTF-8 ends the text.
      {zeptool_UTF8toCP1252, "a\x80" "b", 0, "a"},
      {to_latin1, "a\xC3", 0, "a"},
      {to_latin1, "ab\xE2\x82", 0, "ab"},
      {to_latin1, "a\xC0\x80" "b", 0, "a"},  // the overlong NUL
      {to_latin1, "a\xFF" "b", 0, "a"},
      {to_latin1, "\xC3\x41", 0, ""},
  });
}

TEST(CodePage, ToUTF8) {
  expect_cases({
      {zeptool_ISO8859_1toUTF8, "\xE9", 0, "\xC3\xA9"},
      {zeptool_ISO8859_1toUTF8, "\xA0", 0, "\xC2\xA0"},
      {zeptool_ISO8859_1toUTF8, "\x85", 0, "_"},
      {zeptool_ISO8859_1toUTF8, "\x80\x9F", 0, "__"},
      {zeptool_ISO8859_1toUTF8, "\xE9" "a", 1, "\xC3\xA9"},  // limits count bytes
      {zeptool_CP1252toUTF8, "\x80", 0, "\xE2\x82\xAC"},
      {zeptool_CP1252toUTF8, "\x91\x92", 0, "\xE2\x80\x98\xE2\x80\x99"},
      {zeptool_CP1252toUTF8, "\x99", 0, "\xE2\x84\xA2"},
      {zeptool_CP1252toUTF8, "\x8A", 0, "\xC5\xA0"},
      {zeptool_CP1252toUTF8, "\x81\x8D\x8F\x90\x9D", 0, "_____"},
      {zeptool_CP1252toUTF8, "\xFF", 0, "\xC3\xBF"},
      {zeptool_CP1252toUTF8, "ab\x80", 2, "ab"},
  });
}
// clang-format on

TEST(CodePage, LineEnds) {
  expect_cases({
      {to_latin1_crlf, "a\nb", 0, "a\r\nb"},
      {to_latin1, "a\nb", 0, "a\nb"},
      {to_latin1_crlf, "a\r\nb", 0, "a\r\nb"},
      {to_latin1_crlf, "\n", 0, "\r\n"},  // a LF at the very start
      {to_latin1_crlf, "\n\n", 0, "\r\n\r\n"},
      {to_latin1_crlf, "\r\xC3\xA9\n", 0, "\r\xE9\n"},  // only ASCII counts as the byte before
      {to_latin1_crlf, "a\xC3\xA9\n", 0, "a\xE9\r\n"},
      {to_latin1_crlf, "\n\n\n", 2, "\r\n\r\n"},  // an inserted CR does not count
      {zeptool_UTF8toCP1252, "\n", 0, "\r\n"},
      {zeptool_UTF8toCP1252, "x\ny\r\n", 0, "x\r\ny\r\n"},
      {zeptool_ISO8859_1toUTF8, "a\r\nb", 0, "a\nb"},
      {zeptool_ISO8859_1toUTF8, "a\rb", 0, "a\rb"},
      {zeptool_ISO8859_1toUTF8, "a\r", 0, "a\r"},
      {zeptool_ISO8859_1toUTF8, "\r\r\n", 0, "\r\n"},
      {zeptool_ISO8859_1toUTF8, "\r\n", 1, ""},  // the dropped CR counts
      {zeptool_CP1252toUTF8, "\r\n\r\n", 0, "\n\n"},
      {zeptool_CP1252toUTF8, "\n\r", 0, "\n\r"},
  });
}

TEST(CodePage, NullAndEmptyGiveTheEmptyText) {
  GuardedPages g;
  const Convert all[] = {to_latin1, to_latin1_crlf, zeptool_ISO8859_1toUTF8, zeptool_UTF8toCP1252,
                         zeptool_CP1252toUTF8};
  for (Convert f : all) {
    f(text_at_guard(g, "leftover"), 0);
    EXPECT_STREQ("", f(nullptr, 0));
    f(text_at_guard(g, "leftover"), 0);
    EXPECT_STREQ("", f(text_at_guard(g, ""), 0));
  }
}

// Results on both sides of each 1024-byte step come out whole.
TEST(CodePage, ResultsAcrossBufferGrowth) {
  GuardedPages g(8192);
  for (size_t n : {1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 5000u}) {
    std::string t(n, 'x');
    for (size_t i = 0; i < n; i += 7) t[i] = char('a' + i % 26);
    EXPECT_EQ(t, run(k_cp1252.to_utf8, g, t)) << n;
    EXPECT_EQ(t, run(k_latin1.from_utf8, g, t)) << n;
    // Two output bytes per input byte.
    const std::string e(n / 2, '\xE9');
    EXPECT_EQ(*iconv_convert("ISO-8859-1", "UTF-8", e), run(k_latin1.to_utf8, g, e)) << n;
  }
  // The same pointer serves again once the buffer is large.
  const char *a = zeptool_CP1252toUTF8("a", 0);
  EXPECT_EQ(a, zeptool_UTF8toCP1252("b", 0));
}

// A field of exactly len units without a terminator, its last byte directly
// before an inaccessible page: the limit ends the conversion before the byte
// behind it is looked at. (A CR as the last unit of single-byte input is
// the exception the line-end rule makes: the byte behind it decides.)
TEST(CodePage, LimitEndsAFieldWithoutTerminator) {
  struct Field {
    Convert f;
    std::string in;
    int len;
    std::string out;
  };
  const Field fields[] = {
      {to_latin1, "a\xC3\xA9\xE2\x82\xAC", 3, "a\xE9_"},
      {to_latin1_crlf, "x\n\xC3\xA9", 3, "x\r\n\xE9"},
      {zeptool_UTF8toCP1252,
       "\xE2\x82\xAC"
       "b\xF0\x9F\x98\x80",
       3,
       "\x80"
       "b_"},
      {zeptool_UTF8toCP1252, "q", 1, "q"},
      {zeptool_ISO8859_1toUTF8, "ab\xE9", 3, "ab\xC3\xA9"},
      {zeptool_ISO8859_1toUTF8, "\r\nz", 3, "\nz"},
      {zeptool_CP1252toUTF8,
       "\x80"
       "cd\x9F",
       4,
       "\xE2\x82\xAC"
       "cd\xC5\xB8"},
      {zeptool_CP1252toUTF8, "e", 1, "e"},
  };
  GuardedPages g;
  for (const Field &c : fields) {
    char *p = g.ending_at_guard<char>(c.in.size());
    memcpy(p, c.in.data(), c.in.size());
    const char *r = c.f(p, c.len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.out, r) << hex(c.in) << c.len;
  }
}

}  // namespace
