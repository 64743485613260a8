// SPDX-License-Identifier: MIT
// The edges of the blocks that the UTF-8 walks, the lower-case copies and
// the code-page converters take at once: every version of each (the
// versions list) against the byte-at-a-time oracle of text_reference.h, on
// texts with one non-ASCII or line-end sequence at every position of 16-,
// 32- and 64-byte blocks and at the text's last bytes. Every text ends right
// before an inaccessible page, its NUL either the last readable byte or
// followed by junk that must change nothing.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "text_reference.h"
#include "zeptool.h"

namespace {
namespace ref = zep::test::reference;
using zep::test::GuardedPages;
using zep::test::versions_named;

using t_len = u32(const char *);
using t_count = u32(const char *, u32);
using t_lower = void(char *, const char *, Word);
using t_clean = void(char *, const char *, Word *, Word);
using t_latin1 = char *(const char *, int, Byte);
using t_convert = char *(const char *, int);

// Every version of every entry under test, found once.
struct Versions {
  std::vector<zep::test::Implementation<t_len>> len = versions_named<t_len>("utf8_len");
  std::vector<zep::test::Implementation<t_count>> len_n = versions_named<t_count>("utf8_len_n");
  std::vector<zep::test::Implementation<t_count>> size = versions_named<t_count>("utf8_size");
  std::vector<zep::test::Implementation<t_count>> skip = versions_named<t_count>("utf8_skip");
  std::vector<zep::test::Implementation<t_lower>> lower = versions_named<t_lower>("utf8_to_lower");
  std::vector<zep::test::Implementation<t_clean>> clean =
      versions_named<t_clean>("utf8_clean_to_lower");
  std::vector<zep::test::Implementation<t_latin1>> to_latin1 =
      versions_named<t_latin1>("utf8_to_latin1");
  std::vector<zep::test::Implementation<t_convert>> to_cp1252 =
      versions_named<t_convert>("utf8_to_cp1252");
  std::vector<zep::test::Implementation<t_convert>> from_latin1 =
      versions_named<t_convert>("latin1_to_utf8");
  std::vector<zep::test::Implementation<t_convert>> from_cp1252 =
      versions_named<t_convert>("cp1252_to_utf8");
};
const Versions &versions() {
  static const Versions v;
  return v;
}

std::string hex(const std::string &s) {
  std::string h;
  char buf[4];
  for (unsigned char c : s) snprintf(buf, sizeof buf, "%02X ", c), h += buf;
  return h;
}

// A sequence placed into the texts: lead bytes with and without their
// continuation bytes, lone continuation bytes, ill-formed forms, bytes that
// lead nothing, and the line-end bytes the converters look at.
const char *const k_specials[] = {
    "\xC3\xA9",          // é: two bytes, folds to e
    "\xC3\x89",          // É
    "\xD0\xB0",          // Cyrillic a: two bytes, no fold
    "\xE2\x82\xAC",      // €: three bytes, in Windows-1252
    "\xF0\x9F\x98\x80",  // four bytes
    "\xC3",              // a lead byte without its continuation byte
    "\x80",              // a lone continuation byte
    "\xC0\x80",          // overlong NUL
    "\xED\xA0\x80",      // surrogate
    "\xF8\x88\x80\x80",  // a 5-byte lead
    "\xFF",              // leads nothing
    "\xE9",              // ISO 8859-1 é: a three-byte lead followed by ASCII
    "\n",
    "\r\n",
};

// Texts the sequences go into: ASCII letters of both cases, digits and
// punctuation without line ends; the same with line ends; complete
// two- and three-byte characters, so that blocks hold whole characters.
const char *const k_backgrounds[] = {
    "The Quick Brown Fox 0123 JUMPS over-the lazy DOG; ",
    "line one\nLINE TWO\r\nthree\n",
    "\xD0\x9F\xD1\x80\xD0\xB8 \xE4\xB8\xAD\xD1\x8B\xC3\xA9 ",
};

std::string make_text(const char *background, size_t len, size_t at, const char *special) {
  std::string t;
  while (t.size() < len) t += background;
  t.resize(len);
  for (size_t i = 0; special[i] != 0 && at + i < len; ++i) t[at + i] = special[i];
  return t;
}

// Places t and its NUL so that `pad` junk bytes follow the NUL up to the guard.
const char *place(const GuardedPages &g, const std::string &t, size_t pad) {
  char *p = g.ending_at_guard<char>(t.size() + 1 + pad);
  memcpy(p, t.data(), t.size());
  p[t.size()] = 0;
  for (size_t i = 0; i < pad; ++i) p[t.size() + 1 + i] = "\xFF\x80Z"[i % 3];
  return p;
}

// Counts of characters, bytes and limits worth trying for a text of len
// bytes with its sequence at `at`: around the sequence, around the end, and
// far beyond.
std::vector<u32> limits(size_t len, size_t at) {
  std::vector<u32> v = {0, 1, 2, 1000, 0xFFFFFFFFu};
  for (size_t d = 0; d < 4; ++d) v.push_back(static_cast<u32>(at + d));
  for (size_t d = 0; d < 3; ++d) v.push_back(static_cast<u32>(len + d));
  if (at > 0) v.push_back(static_cast<u32>(at - 1));
  if (len > 0) v.push_back(static_cast<u32>(len - 1));
  return v;
}

// Every function in every version on the text s (len bytes, the sequence at
// `at`) against the oracle.
void check_text(const char *s, size_t len, size_t at) {
  const Versions &v = versions();
  const std::vector<u32> lims = limits(len, at);
  const std::string what = hex(std::string(s, len));
  for (const auto &f : v.len) ASSERT_EQ(ref::len(s), f(s)) << f.name << ": " << what;
  for (u32 n : lims) {
    for (const auto &f : v.len_n)
      ASSERT_EQ(ref::len_n(s, n), f(s, n)) << f.name << " n " << n << ": " << what;
    for (const auto &f : v.size)
      ASSERT_EQ(ref::size(s, n), f(s, n)) << f.name << " count " << n << ": " << what;
  }
  // The pattern walk has no stop: counts up to the characters there are,
  // around the one at `at` and at the end.
  u32 chars = 0, before = 0;
  for (u32 off = 0; off < len; off += ref::pattern_size(static_cast<Byte>(s[off])))
    before += off < at, ++chars;
  for (u32 n : {0u, 1u, before, before + 1, before + 2, chars - 1, chars}) {
    if (n > chars) continue;
    for (const auto &f : v.skip) ASSERT_EQ(ref::skip(s, n), f(s, n)) << f.name << " n " << n;
  }

  char want[300], got[302];
  Word want_steps[302], got_steps[302];
  for (size_t n : {size_t{0}, size_t{1}, size_t{2}, at + 1, at + 2, len, len + 1, size_t{290}}) {
    const Word size = static_cast<Word>(n < 290 ? n : 290);
    ref::to_lower_copy(want, s, size);
    for (const auto &f : v.lower) {
      memset(got, 0x55, sizeof got);
      f(got, s, size);
      ASSERT_EQ(size > 1 ? std::string(want) : std::string(), size > 1 ? std::string(got) : "")
          << f.name << " size " << n << ": " << what;
      ASSERT_EQ(0x55, static_cast<Byte>(got[size])) << f.name << " wrote past size " << n;
    }
    for (Word *ws : {static_cast<Word *>(nullptr), want_steps}) {
      ref::clean_to_lower(want, s, ws, size);
      for (const auto &f : v.clean) {
        memset(got, 0x55, sizeof got);
        f(got, s, ws != nullptr ? got_steps : nullptr, size);
        ASSERT_EQ(0x55, static_cast<Byte>(got[size])) << f.name << " wrote past size " << n;
        if (size <= 1) continue;
        ASSERT_STREQ(want, got) << f.name << " size " << n << ": " << what;
        if (ws != nullptr) {
          for (size_t k = 0; k <= strlen(want) + 1; ++k) {
            ASSERT_EQ(want_steps[k], got_steps[k]) << f.name << " step " << k << ": " << what;
          }
        }
      }
    }
  }

  for (int n : {0, -1, 1, static_cast<int>(at), static_cast<int>(at + 1), static_cast<int>(at + 2),
                static_cast<int>(len), static_cast<int>(len) - 1}) {
    for (Byte crlf : {0, 1})
      for (const auto &f : v.to_latin1)
        ASSERT_EQ(ref::from_utf8(s, n, crlf != 0, false), f(s, n, crlf))
            << f.name << " len " << n << " crlf " << int{crlf} << ": " << what;
    for (const auto &f : v.to_cp1252)
      ASSERT_EQ(ref::from_utf8(s, n, true, true), f(s, n))
          << f.name << " len " << n << ": " << what;
    for (const auto &f : v.from_latin1)
      ASSERT_EQ(ref::to_utf8(s, n, false), f(s, n)) << f.name << " len " << n << ": " << what;
    for (const auto &f : v.from_cp1252)
      ASSERT_EQ(ref::to_utf8(s, n, true), f(s, n)) << f.name << " len " << n << ": " << what;
  }
}

TEST(TextBlocks, EveryEntryHasItsVersions) {
  const Versions &v = versions();
  const size_t want =
      zep::test::resolved_versions_only() ? 1 : zep::detail::processor_level_now() + 1;
  for (size_t n :
       {v.len.size(), v.len_n.size(), v.size.size(), v.skip.size(), v.lower.size(), v.clean.size(),
        v.to_latin1.size(), v.to_cp1252.size(), v.from_latin1.size(), v.from_cp1252.size()})
    EXPECT_EQ(want, n);
}

// Lengths 0..40 with the sequence at every position cover every place of a
// 16- and 32-byte block; 63..65, 100 and 129..131 every place of a 64-byte
// one, the text's start and end at every alignment included.
TEST(TextBlocks, EveryVersionAgreesWithTheByteWalkAtEveryPosition) {
  GuardedPages g;
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n : {63, 64, 65, 100, 129, 130, 131}) lengths.push_back(n);
  for (const char *background : k_backgrounds)
    for (const char *special : k_specials)
      for (size_t len : lengths)
        for (size_t at = 0; at < len || at == 0; ++at) {
          const std::string t = make_text(background, len, at, special);
          for (size_t pad : {size_t{0}, (at * 13 + len) % 64}) {
            ASSERT_NO_FATAL_FAILURE(check_text(place(g, t, pad), len, at));
          }
          if (len == 0) break;
        }
}

// Long texts, with their outputs across the converters' buffer growth:
// random mixtures of the same pieces.
TEST(TextBlocks, EveryVersionAgreesWithTheByteWalkOnLongMixtures) {
  GuardedPages g(16384);
  std::mt19937 rng(33);
  for (int round = 0; round < 60; ++round) {
    std::string t;
    const size_t len = rng() % 6000;
    const unsigned plain = rng() % 64;  // pieces of background between sequences
    while (t.size() < len) {
      if (rng() % 64 < plain)
        t += k_backgrounds[rng() % 3];
      else
        t += k_specials[rng() % (sizeof k_specials / sizeof *k_specials)];
    }
    t.resize(len);
    ASSERT_NO_FATAL_FAILURE(check_text(place(g, t, rng() % 64), len, rng() % (len + 1)));
  }
}

// Fields of exactly len units with no terminator, ending at the guard: no
// version reads past the limit. (A CR as the last unit of single-byte input
// is left out: the byte behind it decides whether it is dropped.) The
// pattern walk, which looks for no NUL, likewise counts every character up
// to the guard, a lead byte cut short by it included.
TEST(TextBlocks, FieldsEndingAtTheGuardWithoutTerminator) {
  GuardedPages g;
  const Versions &v = versions();
  for (const char *background : k_backgrounds)
    for (const char *special : k_specials)
      for (size_t len : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100})
        for (size_t at = 0; at < len; ++at) {
          std::string t = make_text(background, len, at, special);
          for (char &c : t)
            if (c == 0) c = '0';
          char *p = g.ending_at_guard<char>(t.size());
          memcpy(p, t.data(), t.size());
          u32 chars = 0;
          for (u32 off = 0; off < len; off += ref::pattern_size(static_cast<Byte>(p[off]))) ++chars;
          for (const auto &f : v.skip) ASSERT_EQ(ref::skip(p, chars), f(p, chars)) << f.name;
          // Single-byte input: every byte a unit.
          if (t.back() != '\r') {
            const int n = static_cast<int>(len);
            for (const auto &f : v.from_latin1) ASSERT_EQ(ref::to_utf8(p, n, false), f(p, n));
            for (const auto &f : v.from_cp1252) ASSERT_EQ(ref::to_utf8(p, n, true), f(p, n));
          }
          // UTF-8 input: as many characters as the reference finds, when the
          // field ends with a whole one.
          u32 units = 0, off = 0;
          for (; off < len;) {
            const char *c = p + off;
            const char *cur = c;
            const u32 code = static_cast<Byte>(*c) < 0x80 ? 1 : 0;
            if (code == 0) {
              const u32 n = ref::pattern_size(static_cast<Byte>(*c));
              if (off + n > len) break;
              const u32 cp = zeptool_UTF8toUC(&cur);
              if (!ref::well_formed(cp, static_cast<size_t>(cur - c))) break;
              off += n;
            } else {
              ++off;
            }
            ++units;
          }
          if (off != len || units == 0) continue;
          const int n = static_cast<int>(units);
          for (Byte crlf : {0, 1})
            for (const auto &f : v.to_latin1)
              ASSERT_EQ(ref::from_utf8(p, n, crlf != 0, false), f(p, n, crlf)) << f.name;
          for (const auto &f : v.to_cp1252) ASSERT_EQ(ref::from_utf8(p, n, true, true), f(p, n));
        }
}

}  // namespace

// The copies store whole blocks, so bytes of dst after its terminator may
// change; what follows the source's terminator in its block (another
// object's bytes) must never reach dst. Letters follow the NUL here, which a
// copy would lower: none of them may appear anywhere in dst.
TEST(TextBlocks, CopiesTakeNothingFromBehindTheTerminator) {
  const Versions &v = versions();
  alignas(64) char block[160];
  char dst[160], want[160];
  Word steps[161];
  // The text starts at the block's start or behind an earlier text's NUL.
  for (size_t start : {0, 1, 7, 31})
    for (size_t len = 0; len < 64; ++len)
      for (const std::string special : {"", "\xC3\xA9", "\xE2\x82\xAC", "\xFF"}) {
        std::string t(len, 'A');
        if (len >= special.size()) t.replace(len / 2 - special.size() / 2, special.size(), special);
        memset(block, 'Q', sizeof block);
        memset(block, 0, start);
        char *const src = block + start;
        memcpy(src, t.c_str(), t.size() + 1);
        ref::to_lower_copy(want, src, sizeof want);
        for (const auto &f : v.lower) {
          memset(dst, '#', sizeof dst);
          f(dst, src, sizeof dst);
          EXPECT_STREQ(want, dst) << f.name << " start " << start << " len " << len;
          EXPECT_EQ(nullptr, memchr(dst, 'q', sizeof dst)) << f.name << " len " << len;
        }
        for (const auto &f : v.clean) {
          memset(dst, '#', sizeof dst);
          f(dst, src, steps, sizeof dst);
          EXPECT_EQ(nullptr, memchr(dst, 'q', sizeof dst)) << f.name << " len " << len;
        }
      }
}
