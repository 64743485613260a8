// SPDX-License-Identifier: MIT
// UTF-8 texts: encoding and decoding against the standard encoding, the size
// rules of the counting and stepping functions, the lower-case and clean
// forms, the clean-form search and the byte-wise locale copy. Every text ends
// directly before an inaccessible page.
#include <ctype.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/guarded_text.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;
using zep::test::text_at_guard;

// The bit layout of RFC 3629, extended to 0x1FFFFF in four bytes.
std::string layout(u32 cp) {
  std::string s;
  auto cont = [&](int shift) { s += char(0x80 | ((cp >> shift) & 0x3F)); };
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    cont(0);
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    cont(6), cont(0);
  } else {
    s += char(0xF0 | (cp >> 18));
    cont(12), cont(6), cont(0);
  }
  return s;
}

// The C library's UTF-8 decoder, in a UTF-8 locale of this thread only.
class StandardDecoder {
 public:
  StandardDecoder() : loc_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
    if (loc_ != locale_t(0)) old_ = uselocale(loc_);
  }
  ~StandardDecoder() {
    if (loc_ == locale_t(0)) return;
    uselocale(old_);
    freelocale(loc_);
  }
  bool available() const { return loc_ != locale_t(0); }
  // The code point of s, which must be exactly one character; ~0 otherwise.
  u32 decode(const std::string &s) const {
    mbstate_t st{};
    wchar_t wc = 0;
    const size_t n = mbrtowc(&wc, s.data(), s.size(), &st);
    return n == s.size() ? u32(wc) : ~0u;
  }

 private:
  locale_t loc_;
  locale_t old_ = LC_GLOBAL_LOCALE;
};

std::string hex(const std::string &s) {
  std::string h;
  char buf[4];
  for (unsigned char c : s) snprintf(buf, sizeof buf, "%02X ", c), h += buf;
  return h;
}

// ---------------------------------------------------------------- encoding

TEST(UTF8Encode, EveryCodeMatchesTheStandardLayout) {
  StandardDecoder std_dec;
  EXPECT_STREQ("", zeptool_GetUTF8_16(0));
  for (u32 code = 1; code <= 0xFFFF; ++code) {
    const std::string got = zeptool_GetUTF8_16(Word(code));
    ASSERT_EQ(layout(code), got) << std::hex << code;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (std_dec.available() && !surrogate) {
      ASSERT_EQ(code, std_dec.decode(got)) << std::hex << code;
    }
  }
}

TEST(UTF8Encode, RangeBoundaries) {
  const struct {
    Word code;
    const char *bytes;
  } cases[] = {{0x7F, "\x7F"},          {0x80, "\xC2\x80"},       {0x7FF, "\xDF\xBF"},
               {0x800, "\xE0\xA0\x80"}, {0xD800, "\xED\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}};
  for (const auto &c : cases) EXPECT_STREQ(c.bytes, zeptool_GetUTF8_16(c.code)) << c.code;
}

// ---------------------------------------------------------------- decoding

TEST(UTF8Decode, EveryValidSequenceMatchesTheStandardDecoder) {
  StandardDecoder std_dec;
  GuardedPages g;
  for (u32 cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string enc = layout(cp);
    if (std_dec.available()) {
      ASSERT_EQ(cp, std_dec.decode(enc)) << "oracle " << std::hex << cp;
    }
    const char *s = text_at_guard(g, enc);
    const char *cur = s;
    ASSERT_EQ(cp, zeptool_UTF8toUC(&cur)) << std::hex << cp;
    ASSERT_EQ(s + enc.size(), cur) << std::hex << cp;
  }
}

TEST(UTF8Decode, InvalidTruncatedAndUnusualSequences) {
  const struct {
    const char *bytes;
    u32 code;
    int moved;
  } cases[] = {
      {"\xC3\xA9", 0xE9, 2},
      {"\xC3\x41", 0, 0},  // missing continuation byte
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\x80", 0, 2},           // overlong NUL, decoded as it stands
      {"\xE0\x80\xAF", 0x2F, 3},    // overlong '/'
      {"\xED\xA0\x80", 0xD800, 3},  // surrogate
      {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
      {"\x80", 0, 0},
      {"\xBF\x80", 0, 0},
      {"\xF8\x88\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x82\x41", 0, 0},
      {"\xF0\x9F\x98\x41", 0, 0},
      {"A", 'A', 1},
      {"", 0, 1},  // the end: 0, and the cursor steps over the NUL
  };
  GuardedPages g;
  for (const auto &c : cases) {
    const char *s = text_at_guard(g, c.bytes);
    const char *cur = s;
    EXPECT_EQ(c.code, zeptool_UTF8toUC(&cur)) << hex(c.bytes);
    EXPECT_EQ(c.moved, cur - s) << hex(c.bytes);
  }
}

TEST(UTF8Decode, SequenceCutShortByTheNulStaysPut) {
  GuardedPages g;
  for (const char *full : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    const std::string f = full;
    for (size_t keep = 1; keep < f.size(); ++keep) {
      const char *s = text_at_guard(g, f.substr(0, keep));
      const char *cur = s;
      EXPECT_EQ(0u, zeptool_UTF8toUC(&cur)) << hex(f.substr(0, keep));
      EXPECT_EQ(s, cur);
    }
  }
}

TEST(UTF8Decode, NullCursor) {
  EXPECT_EQ(0u, zeptool_UTF8toUC(nullptr));
  const char *none = nullptr;
  EXPECT_EQ(0u, zeptool_UTF8toUC(&none));
  EXPECT_EQ(nullptr, none);
}

// ---------------------------------------------------------------- counting

struct CountCase {
  const char *text;
  u32 arg;
  u32 expected;
};

using Count = u32 (*)(const char *, u32);

// Each text at the guard; null counts as nothing.
void expect_counts(Count f, std::initializer_list<CountCase> cases) {
  GuardedPages g;
  for (const auto &c : cases)
    EXPECT_EQ(c.expected, f(text_at_guard(g, c.text), c.arg)) << hex(c.text) << "/ " << c.arg;
  EXPECT_EQ(0u, f(nullptr, 5));
}

// clang-format off
TEST(UTF8Count, LengthByLeadingOnes) {
  expect_counts([](const char *s, u32) { return zeptool_UTF8len(s); }, {
      {"", 0, 0},
      {"a\xC3\xA9\xE2\x82\xAC", 0, 3},  // aé€
      {"\x80", 0, 1},                   // a stray continuation byte is a character
      {"\xFF" "aaaaaaaa", 0, 2},         // 0xFF takes eight bytes
      {"\xF8" "abcdef", 0, 3},           // 0xF8 takes five
      {"\xFF", 0, 1},
      {"a\xE2\x82", 0, 2},              // cut short by the NUL, still counted
      {"\xF0\x9F\x98", 0, 1},
  });
}

TEST(UTF8Count, LengthWithinAByteBudget) {
  expect_counts(zeptool_UTF8lenN, {
      {"a\xC3\xA9", 2, 2},  // é begins within the budget
      {"a\xC3\xA9", 1, 1},
      {"a\xC3\xA9", 0, 0},
      {"a\xC3\xA9", 3, 2},
      {"a\xC3\xA9", 100, 2},
      {"\xC3\xA9" "b", 2, 1},
      {"\xC3\xA9" "b", 3, 2},
      {"", 5, 0},
      {"\xFF", 100, 1},
      {"ab\xE2\x82", 100, 3},
  });
}

TEST(UTF8Count, SizeOfTheFirstCharacters) {
  expect_counts(zeptool_UTF8size, {
      {"a\xC3\xA9\xE2\x82\xAC", 2, 3},
      {"a\xC3\xA9\xE2\x82\xAC", 3, 6},
      {"a\xC3\xA9", 10, 3},
      {"a\xC3\xA9", 0, 0},
      {"\xE2\x82", 1, 2},  // cut short: the true byte length
      {"\xFF" "ab", 1, 3},
      {"\xFF" "abcdefgh", 1, 8},
      {"", 4, 0},
  });
}
// clang-format on

// Any byte soup, truncated sequences at the end included: the three counts
// agree with each other and the size never passes the NUL.
TEST(UTF8Count, RandomTextsAgreeAndStayInside) {
  std::mt19937 rng(9);
  GuardedPages g;
  for (int round = 0; round < 3000; ++round) {
    std::string t(rng() % 40, ' ');
    for (char &c : t) c = char(1 + rng() % 255);
    const char *s = text_at_guard(g, t);
    const u32 n = zeptool_UTF8len(s);
    ASSERT_EQ(t.size(), zeptool_UTF8size(s, ~0u)) << hex(t);
    ASSERT_EQ(t.size(), zeptool_UTF8size(s, n)) << hex(t);
    ASSERT_EQ(n, zeptool_UTF8lenN(s, u32(t.size()))) << hex(t);
    ASSERT_EQ(n, zeptool_UTF8lenN(s, ~0u)) << hex(t);
  }
}

// ---------------------------------------------------------------- stepping

TEST(UTF8Step, CharSizeByPattern) {
  const struct {
    Byte lead;
    short size;
  } cases[] = {{0x01, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
               {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 1}, {0xFC, 1}, {0xFF, 1}};
  GuardedPages g;
  for (const auto &c : cases) {
    const char lead[2] = {char(c.lead), 0};
    EXPECT_EQ(c.size, zeptool_UTF8charSize(text_at_guard(g, lead))) << int(c.lead);
  }
}

TEST(UTF8Step, PreviousCharacter) {
  const CountCase cases[] = {
      {"a\xC3\xA9", 3, 1},
      {"a\xC3\xA9", 2, 1},  // a lead byte at pos - 1 starts a character
      {"a\xC3\xA9", 1, 0},
      {"a\xC3\xA9", 0, 0},
      {"ab\x80", 3, 0},  // the continuation byte follows an ASCII byte
      {"ab", 2, 1},
      {"a\xE2\x82\xAC", 4, 1},
      {"\xE2\x82\xAC", 3, 0},
      {"\x80\x80\x80", 3, 0},  // no start before the text: index 0 is never passed
      {"aa\xF8\x80", 4, 2},
  };
  GuardedPages g;
  for (const auto &c : cases) {
    // The run of continuation bytes walks towards the leading guard.
    char *s = g.starting_after_guard<char>();
    strcpy(s, c.text);
    EXPECT_EQ(c.expected, zeptool_UTF8prevChr(s, c.arg)) << hex(c.text) << c.arg;
  }
}

TEST(UTF8Step, NextCharacterAndSkip) {
  GuardedPages g;
  const char *s = text_at_guard(g, "aé€b");
  EXPECT_EQ(1u, zeptool_UTF8nextChr(s, 0, 7));
  EXPECT_EQ(3u, zeptool_UTF8nextChr(s, 1, 7));
  EXPECT_EQ(6u, zeptool_UTF8nextChr(s, 3, 7));
  EXPECT_EQ(7u, zeptool_UTF8nextChr(s, 6, 7));
  EXPECT_EQ(7u, zeptool_UTF8nextChr(s, 7, 7));
  EXPECT_EQ(5u, zeptool_UTF8nextChr(s, 9, 5));
  const u32 offsets[] = {0, 1, 3, 6, 7};
  for (u32 n = 0; n < 5; ++n) EXPECT_EQ(offsets[n], zeptool_UTF8skipChr(s, n)) << n;

  EXPECT_EQ(2u, zeptool_UTF8nextChr(text_at_guard(g, "\xC3"), 0, 1));       // past a cut-short end
  EXPECT_EQ(3u, zeptool_UTF8skipChr(text_at_guard(g, "\xF8\x80\xFF"), 3));  // one byte each
}

// ---------------------------------------------------------------- lower case

// The fold table for U+00C0..U+00FF: the letter, or 0 where the code point is
// kept (UTF8ToLower) or dropped (CleanUTF8ToLower).
const char k_expected_fold[] =
    "aaaaaaaceeeeiiii\0nooooo\0\0uuuu\0\0\0"
    "aaaaaaaceeeeiiii\0nooooo\0\0uuuu\0\0\0";

std::string lower(const char *src, Word size) {
  std::vector<char> dst(size + 1u, '#');
  zeptool_UTF8ToLower(dst.data(), src, size);
  return dst.data();
}

TEST(UTF8Lower, FoldTableOverTheLatin1Letters) {
  GuardedPages g;
  for (u32 cp = 0xC0; cp <= 0xFF; ++cp) {
    const std::string enc = layout(cp);
    const char f = k_expected_fold[cp - 0xC0];
    const char *s = text_at_guard(g, enc + "X");
    EXPECT_EQ(f ? std::string(1, f) + "x" : enc + "x", lower(s, 16)) << std::hex << cp;
  }
  // Neighbours of the range are never folded.
  for (const char *keep : {"\xC2\xBF", "\xC4\x80", "\xC5\x93"})
    EXPECT_EQ(keep, lower(text_at_guard(g, keep), 16));
}

TEST(UTF8Lower, Cases) {
  const struct {
    const char *src;
    Word size;
    const char *expected;
  } cases[] = {
      {"ÀÉÎÕÜ Ñ ç", 64, "aeiou n c"},
      {"ÀÉÎÕÜ Ñ ç", 3, "ae"},
      {"Hello, WORLD 09@[`{", 64, "hello, world 09@[`{"},
      {"ß Ø ø", 64, "ß Ø ø"},  // letters without an entry are copied as they are
      {"ω", 64, "ω"},
      {"\xE2\x82\xAC", 3, "\xE2\x82"},  // the output may end inside a sequence
      {"a\xC3", 64, "a"},               // a lead cut short by the NUL ends the text
      {"a\xCF", 64, "a"},
      {"\xC3\x41", 64, "a"},  // the second byte is not checked: C1 folds to a
      {"\x80\xE2\x82", 64, "\x80\xE2\x82"},
      {"AB", 2, "a"},
  };
  GuardedPages g, out;
  for (const auto &c : cases) {
    const char *s = text_at_guard(g, c.src);
    char *dst = out.ending_at_guard<char>(c.size);  // any write past size faults
    zeptool_UTF8ToLower(dst, s, c.size);
    EXPECT_STREQ(c.expected, dst) << c.src << " / " << c.size;
  }
}

TEST(UTF8Lower, NothingWrittenForNullOrTinyBuffers) {
  char dst[4] = {'#', '#', '#', '#'};
  zeptool_UTF8ToLower(dst, "ABC", 1);
  zeptool_UTF8ToLower(dst, "ABC", 0);
  zeptool_UTF8ToLower(dst, nullptr, 4);
  zeptool_UTF8ToLower(nullptr, "ABC", 4);
  Word steps[4] = {7, 7, 7, 7};
  zeptool_CleanUTF8ToLower(dst, "ABC", steps, 1);
  zeptool_CleanUTF8ToLower(dst, nullptr, steps, 4);
  zeptool_CleanUTF8ToLower(nullptr, "ABC", steps, 4);
  for (char c : dst) EXPECT_EQ('#', c);
  for (Word w : steps) EXPECT_EQ(7, w);
}

// ---------------------------------------------------------------- clean form

TEST(UTF8Clean, FoldTableOverTheLatin1Letters) {
  GuardedPages g;
  char dst[8];
  for (u32 cp = 0xC0; cp <= 0xFF; ++cp) {
    const char f = k_expected_fold[cp - 0xC0];
    zeptool_CleanUTF8ToLower(dst, text_at_guard(g, layout(cp) + "Z"), nullptr, sizeof dst);
    EXPECT_EQ(f ? std::string(1, f) + "z" : "z", dst) << std::hex << cp;
  }
}

TEST(UTF8Clean, OutputAndSteps) {
  const struct {
    const char *src;
    Word size;
    const char *expected;
    std::vector<Word> steps;  // k output steps, the trailing drop, 0
  } cases[] = {
      // clang-format off
      {"A-b 9!", 16, "ab9", {1, 2, 2, 1, 0}},
      {"\xE2\x82\xAC\xC3\xA9", 16, "", {5, 0}},  // é goes with the € before it
      {"\xC3\xA9" "a", 16, "ea", {2, 1, 0, 0}},
      {"\xCF\x89" "a", 16, "a", {3, 0, 0}},        // other two-byte characters are dropped
      {"\x80\xBF" "x\xFF\xC3\xA9", 16, "x", {3, 3, 0}},
      // clang-format on
      {"a{|}~b", 16, "ab", {1, 5, 0, 0}},  // the bytes above z are no letters
      // The neighbours of each class: @ [ ` { / : are dropped.
      {"@AZ[`az{/09:", 16, "azaz09", {2, 1, 3, 1, 3, 1, 1, 0}},
      {"a\xC3", 16, "a", {1, 1, 0}},          // a lead cut short by the NUL is dropped
      {"abcdef", 4, "abc", {1, 1, 1, 0, 0}},  // full: nothing counted after
      {"a b c", 3, "ab", {1, 2, 0, 0}},
      {"...", 4, "", {3, 0}},
      {"", 4, "", {0, 0}},
  };
  GuardedPages g, out, st;
  for (const auto &c : cases) {
    const char *s = text_at_guard(g, c.src);
    char *dst = out.ending_at_guard<char>(c.size);
    Word *steps = st.ending_at_guard<Word>(c.size + 1u);  // size + 1 entries, no more
    zeptool_CleanUTF8ToLower(dst, s, steps, c.size);
    EXPECT_STREQ(c.expected, dst) << c.src;
    EXPECT_EQ(c.steps, std::vector<Word>(steps, steps + c.steps.size())) << c.src;
  }
}

// A step is a 16-bit count: the output stops before a character whose step
// would not fit, as it does when dst is full (no drop counted after it).
// Without steps nothing limits the output.
TEST(UTF8Clean, StepsThatWouldNotFitStopTheOutput) {
  const struct {
    size_t skipped_before, skipped_after;
    const char *expected;
    std::vector<Word> steps;
  } cases[] = {
      {65534, 0, "ab", {65535, 1, 0, 0}},  // the largest step
      {65535, 0, "", {0, 0}},              // 65536 for the a
      {70000, 0, "", {0, 0}},
      {0, 65535, "ab", {1, 1, 65535, 0}},  // the largest trailing drop
      {0, 65536, "ab", {1, 1, 0, 0}},
      {3, 70000, "ab", {4, 1, 0, 0}},
  };
  const Word size = 16;
  for (const auto &c : cases) {
    const std::string t =
        std::string(c.skipped_before, '-') + "ab" + std::string(c.skipped_after, '!');
    char dst[size];
    std::vector<Word> steps(size + 1u, 0xEEEE);
    zeptool_CleanUTF8ToLower(dst, t.c_str(), steps.data(), size);
    EXPECT_STREQ(c.expected, dst) << c.skipped_before << " " << c.skipped_after;
    EXPECT_EQ(c.steps, std::vector<Word>(steps.begin(), steps.begin() + long(c.steps.size())))
        << c.skipped_before << " " << c.skipped_after;
    zeptool_CleanUTF8ToLower(dst, t.c_str(), nullptr, size);
    EXPECT_STREQ("ab", dst) << "without steps";
  }
  // A folded two-byte letter whose step would be 65536 is not written either.
  {
    const std::string t = std::string(65534, ' ') + "\xC3\xA9";
    char dst[size];
    Word steps[size + 1];
    zeptool_CleanUTF8ToLower(dst, t.c_str(), steps, size);
    EXPECT_STREQ("", dst);
    EXPECT_EQ(0, steps[0]);
    EXPECT_EQ(0, steps[1]);
    zeptool_CleanUTF8ToLower(dst, t.c_str(), nullptr, size);
    EXPECT_STREQ("e", dst) << "without steps";
  }
  // Skipped non-ASCII runs count the same way.
  std::string run = "\xE2";
  run += std::string(70000, '\x80');
  char dst[size];
  Word steps[size + 1];
  zeptool_CleanUTF8ToLower(dst, (run + "z").c_str(), steps, size);
  EXPECT_STREQ("", dst);
  EXPECT_EQ(0, steps[0]);
}

// The running sum of the steps is the source offset just past each output
// byte, and over the whole text it is the text's length.
TEST(UTF8Clean, StepsMapOutputBackToTheSource) {
  std::mt19937 rng(5);
  const char alphabet[][3] = {"a",        "Z",        "7",        " ",    "-",   "\xC3\x89",
                              "\xC3\xB1", "\xCF\x89", "\xE2\x82", "\x80", "\xFF"};
  GuardedPages g;
  for (int round = 0; round < 2000; ++round) {
    std::string t;
    for (int n = int(rng() % 30); n > 0; --n) t += alphabet[rng() % std::size(alphabet)];
    const char *s = text_at_guard(g, t);
    const Word size = Word(t.size() + 2);  // never full, and above 1 for ""
    std::vector<char> dst(size);
    std::vector<Word> steps(size + 1u, 0xEEEE);
    zeptool_CleanUTF8ToLower(dst.data(), s, steps.data(), size);
    const size_t k = strlen(dst.data());
    size_t off = 0;
    for (size_t j = 0; j < k; ++j) {
      off += steps[j];
      ASSERT_LE(off, t.size());
      const Byte last = Byte(t[off - 1]);
      if (last < 0x80)
        ASSERT_EQ(tolower(last), dst[j]) << hex(t) << j;
      else
        ASSERT_EQ('\xC3', t[off - 2]) << hex(t) << j;
    }
    ASSERT_EQ(t.size(), off + steps[k]) << hex(t);
    ASSERT_EQ(0, steps[k + 1]);
  }
}

// ---------------------------------------------------------------- search

TEST(UTF8Search, Cases) {
  const struct {
    const char *text, *pattern;
    int expected;
  } cases[] = {
      {"Hello World", "LOWO", 0},
      {"abc", "a-b-c", 1},  // longer in bytes than the text
      {"abc", "---", 0},    // cleans to nothing: found everywhere
      {"JOSÉ MARÍA", "Jose-Maria", 0},
      {"abc", "abd", 1},
      {"Straße", "strasse", 1},  // ß is dropped, not folded
      {"x1 2y", "12", 0},
      {"abc", "abc", 0},
      {"abc", "c", 0},
      {"", "a", -1},
      {"a", "", -1},
  };
  GuardedPages gt, gp;
  for (const auto &c : cases)
    EXPECT_EQ(c.expected,
              zeptool_UTF8strstr(text_at_guard(gt, c.text), text_at_guard(gp, c.pattern)))
        << c.text << " / " << c.pattern;
  EXPECT_EQ(-1, zeptool_UTF8strstr(nullptr, "a"));
  EXPECT_EQ(-1, zeptool_UTF8strstr("a", nullptr));
}

// The two lengths together may reach 65022 bytes: the buffer (lengths + 2,
// rounded up to 512) must fit in 16 bits.
TEST(UTF8Search, LengthLimit) {
  GuardedPages gt(70000), gp;
  const char *pat = text_at_guard(gp, "Q");
  EXPECT_EQ(0, zeptool_UTF8strstr(text_at_guard(gt, std::string(65020, 'a') + "q"), pat));
  EXPECT_EQ(1, zeptool_UTF8strstr(text_at_guard(gt, std::string(65021, 'a')), pat));
  EXPECT_EQ(-1, zeptool_UTF8strstr(text_at_guard(gt, std::string(65021, 'a') + "q"), pat));
  EXPECT_EQ(-1, zeptool_UTF8strstr(text_at_guard(gt, std::string(69999, 'q')), pat));
  // Still the plain answer when the pattern is the longer one.
  EXPECT_EQ(1, zeptool_UTF8strstr(pat, text_at_guard(gt, std::string(69999, 'q'))));
  EXPECT_EQ(0, zeptool_UTF8strstr("xQx", pat));  // the full buffer serves small searches
}

// ---------------------------------------------------------------- ToLower

TEST(ByteLower, EveryByteThroughTheLocaleTable) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += char(c);
  GuardedPages g;
  char dst[256];
  ToLower(dst, text_at_guard(g, all), sizeof dst);
  for (int c = 1; c < 256; ++c) EXPECT_EQ(char(tolower(c)), dst[c - 1]) << c;
  EXPECT_EQ(0, dst[255]);
}

TEST(ByteLower, Bounds) {
  char dst[8];
  memset(dst, '#', sizeof dst);
  ToLower(dst, "ABCDEF", 0);
  EXPECT_EQ('#', dst[0]);
  ToLower(dst, "ABCDEF", 1);
  EXPECT_EQ(0, dst[0]);
  EXPECT_EQ('#', dst[1]);
  ToLower(dst, "ABCDEF", 4);
  EXPECT_STREQ("abc", dst);
  memset(dst, '#', sizeof dst);
  ToLower(dst, "AB", 8);  // the last byte is written first, whatever the text
  EXPECT_STREQ("ab", dst);
  EXPECT_EQ('#', dst[3]);
  EXPECT_EQ(0, dst[7]);
}

}  // namespace
