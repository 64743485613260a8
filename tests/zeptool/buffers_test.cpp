// SPDX-License-Identifier: MIT
// The scratch-buffer ring and the texts made in it, packed string lists and
// the two character operations.
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/fresh_process.h"
#include "zeptool.h"

namespace {

TEST(Ring, EightSlotsThenTheFirstAgain) {
  char *slots[k_zeptool_MinTxtB + 1];
  for (char *&s : slots) {
    u32 size = 1;
    s = zeptool_GetBuf(&size);
    ASSERT_NE(nullptr, s);
    EXPECT_GE(size, 512u);
    EXPECT_EQ(0u, size % 512);
    s[0] = 'x';
    s[size - 1] = 'y';  // the whole capacity is usable
  }
  EXPECT_EQ(size_t(k_zeptool_MinTxtB), std::set<char *>(slots, slots + 8).size());
  EXPECT_EQ(slots[0], slots[8]);
}

TEST(Ring, GrowsToMultiplesOf512AndKeepsGrowth) {
  const struct { u32 want, cap; } cases[] = {{513, 1024}, {1024, 1024}, {1025, 1536}, {5000, 5120}};
  for (const auto &c : cases) {
    u32 size = c.want;
    char *buf = zeptool_GetBuf(&size);
    ASSERT_NE(nullptr, buf);
    EXPECT_EQ(c.cap, size) << c.want;
    memset(buf, 'z', size);
  }
  // Once every slot has grown, a small request hands out the large capacity.
  for (int i = 0; i < k_zeptool_MinTxtB; ++i) {
    u32 size = 9000;
    ASSERT_NE(nullptr, zeptool_GetBuf(&size));
  }
  u32 size = 1;
  ASSERT_NE(nullptr, zeptool_GetBuf(&size));
  EXPECT_GE(size, 9000u);
}

TEST(Ring, RefusesEmptyAndWrappingRequests) {
  u32 zero = 0, huge = 0xFFFFFFFFu;
  EXPECT_EQ(nullptr, zeptool_GetBuf(nullptr));
  EXPECT_EQ(nullptr, zeptool_GetBuf(&zero));
  EXPECT_EQ(nullptr, zeptool_GetBuf(&huge));
  EXPECT_EQ(0xFFFFFFFFu, huge);
}

// Hands out the next eight slots and tells at which of them (1..8) the
// buffers a and b come round again (0: never).
void find_in_next_eight(const char *a, const char *b, int &at_a, int &at_b) {
  at_a = at_b = 0;
  for (int j = 1; j <= k_zeptool_MinTxtB; ++j) {
    u32 size = 1;
    const char *s = zeptool_GetBuf(&size);
    if (s == a) at_a = j;
    if (s == b) at_b = j;
  }
}

TEST(RingTexts, Print) {
  EXPECT_STREQ("7 items: ab", zeptool_Print("%d items: %s", 7, "ab"));
  EXPECT_STREQ("", zeptool_Print("%s", ""));
  // A text that fits the first slot takes one slot; a longer one is made
  // again, whole, in the following slot. Slots grow, so each text here is
  // longer than any slot so far.
  const struct {
    size_t len;
    int slots;
  } cases[] = {{5, 1}, {511, 1}, {100000, 2}, {200000, 2}};
  for (const auto &c : cases) {
    const std::string text(c.len, 'q');
    u32 size = 1;
    const char *before = zeptool_GetBuf(&size);
    const char *got = zeptool_Print("%s", text.c_str());
    EXPECT_EQ(text, got) << c.len;
    int at_before, at_got;
    find_in_next_eight(before, got, at_before, at_got);
    EXPECT_EQ(k_zeptool_MinTxtB, at_got) << c.len;
    EXPECT_EQ(k_zeptool_MinTxtB - c.slots, at_before) << c.len;
  }
}

// In a fresh process the first slot has exactly 512 bytes, so a text of 512
// characters is one byte too long for it and must come whole from the next.
TEST(RingTexts, PrintOfExactlyOneSlotKeepsItsLastCharacter) {
  zep::test::in_fresh_process([]() -> const char * {
    const std::string text = std::string(511, 'q') + "!";
    return text == zeptool_Print("%s", text.c_str()) ? nullptr : "512-character text not whole";
  });
}

// The same text must not touch its first slot beyond 512 bytes: the bytes
// that glibc's block holds past the slot's capacity carry a canary, which a
// 513th byte written there would hit. (ASan gives no such slack and reports
// the write itself.)
TEST(RingTexts, PrintOfExactlyOneSlotWritesNothingPastIt) {
  zep::test::in_fresh_process([]() -> const char * {
    u32 size = 1;
    char *first = zeptool_GetBuf(&size);
    if (!first || size != 512) return "the first slot has not 512 bytes";
    for (int i = 1; i < k_zeptool_MinTxtB; ++i) {
      u32 one = 1;
      if (!zeptool_GetBuf(&one)) return "no slot";
    }
    const size_t usable = malloc_usable_size(first);
    if (usable > 512) memset(first + 512, 0x5A, usable - 512);
    const std::string text(512, 'c');
    const char *got = zeptool_Print("%s", text.c_str());
    for (size_t i = 512; i < usable; ++i)
      if (first[i] != 0x5A) return "a byte written past the 512-byte slot";
    if (got == first || text != got) return "512-character text not whole in the next slot";
    return nullptr;
  });
}

// The second slot of that text holds it with its terminator: when the ring
// comes round to it again, it hands out a capacity beyond 512.
TEST(RingTexts, PrintOfExactlyOneSlotSizesTheSecondForTheTerminator) {
  zep::test::in_fresh_process([]() -> const char * {
    const std::string text(512, 'c');
    const char *got = zeptool_Print("%s", text.c_str());
    if (text != got) return "512-character text not whole";
    // The first slot and six others, then the second slot again.
    for (int i = 0; i < k_zeptool_MinTxtB - 1; ++i) {
      u32 one = 1;
      if (!zeptool_GetBuf(&one)) return "no slot";
    }
    u32 size = 1;
    if (zeptool_GetBuf(&size) != got) return "the ring did not come round to the text's slot";
    if (size < text.size() + 1) return "the text's slot has no room for its terminator";
    return text == got ? nullptr : "the text changed";
  });
}

TEST(RingTexts, PrintedTextsSurviveSevenMoreSlots) {
  const char *first = zeptool_Print("first %d", 1);
  for (int i = 0; i < k_zeptool_MinTxtB - 1; ++i) zeptool_Print("other %d", i);
  EXPECT_STREQ("first 1", first);
}

// A ring text is valid until eight further slots have been handed out, so
// the ring functions read such a text before they take a slot: here each
// argument lies in the very slot (or the slot after it) that the call takes.
TEST(RingTexts, ArgumentsStillValidInTheRing) {
  auto seven_more = [] {
    for (int i = 0; i < k_zeptool_MinTxtB - 1; ++i) zeptool_Ident(1);
  };
  const char *b = zeptool_Print("abc");
  seven_more();
  EXPECT_STREQ("x-abc", zeptool_Print("x-%s", b));

  const char *format = zeptool_Print("%s", "<%s|%d>");
  seven_more();
  EXPECT_STREQ("<a|5>", zeptool_Print(format, "a", 5));

  // A long argument in the slot that the long result's second request grows.
  const std::string long_arg(600, 'a'), tail(1000, 'z');
  const char *arg = zeptool_Print("%s", long_arg.c_str());
  for (int i = 0; i < k_zeptool_MinTxtB - 2; ++i) zeptool_Ident(1);
  EXPECT_TRUE("x" + long_arg + tail == zeptool_Print("x%s%s", arg, tail.c_str()));

  const struct {
    Word k;
    const char *field;
  } fields[] = {{0, "first"}, {1, "second-and-longer"}, {2, "third"}};
  for (const auto &f : fields) {
    // The field overlaps the place where its copy goes.
    const char *list = zeptool_Print("first,second-and-longer,third");
    seven_more();
    EXPECT_STREQ(f.field, zeptool_GetTokenStr(list, ',', f.k)) << f.k;
  }
  // A long list lies in the second of its two slots, as the copy will.
  const std::string long_field(5000, 'f');
  const char *list = zeptool_Print("x,%s", long_field.c_str());
  seven_more();
  EXPECT_TRUE(long_field == zeptool_GetTokenStr(list, ',', 1));
}

// Long texts (2000 bytes, 16 KB, around every size a slot or the staging
// block can have) between short ones, in rising, falling and mixed order:
// each comes back whole, and stays whole while three more calls (at most six
// slots) follow; now and then the text of three calls before is an argument.
TEST(RingTexts, LongAndShortTextsInTurn) {
  const std::vector<size_t> sizes = {0,    5,    511,  512,  513,  600,   1023,  1024, 1025,
                                     2000, 2047, 2048, 2049, 4096, 16383, 16384, 16385};
  std::vector<size_t> order = sizes;
  order.insert(order.end(), sizes.rbegin(), sizes.rend());
  std::mt19937 rng(2000);
  for (int i = 0; i < 300; ++i) order.push_back(sizes[rng() % sizes.size()]);
  struct Made {
    const char *text;
    std::string want;
  };
  std::vector<Made> made;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string fill(order[i], char('a' + i % 26));
    Made m;
    if (i % 7 == 6 && made.size() >= 3) {
      const Made &old = made[made.size() - 3];
      m.want = old.want + "|" + fill;
      m.text = zeptool_Print("%s|%s", old.text, fill.c_str());
    } else {
      m.want = fill;
      m.text = zeptool_Print("%s", fill.c_str());
    }
    made.push_back(m);
    for (size_t back = 1; back <= 4 && back <= made.size(); ++back)
      ASSERT_EQ(made[made.size() - back].want, made[made.size() - back].text)
          << "call " << i << ", text of " << back - 1 << " calls before";
  }
}

TEST(RingTexts, Ident) {
  EXPECT_STREQ("", zeptool_Ident(0));
  EXPECT_STREQ("   ", zeptool_Ident(3));
  EXPECT_EQ(std::string(255, ' '), zeptool_Ident(255));
}

TEST(RingTexts, GetTokenStr) {
  const struct {
    const char *text;
    char sep;
    Word k;
    const char *field;
  } cases[] = {
      {"a,b,,d", ',', 0, "a"}, {"a,b,,d", ',', 1, "b"}, {"a,b,,d", ',', 2, ""},
      {"a,b,,d", ',', 3, "d"}, {"a,b,,d", ',', 4, ""},  {"a,b,,d,", ',', 4, ""},
      {"", ',', 0, ""},        {",x", ',', 0, ""},      {",x", ',', 1, "x"},
      {"abc", ',', 0, "abc"},  {"abc", ',', 1, ""},     {"k=v", '=', 1, "v"},
      {"a,b", 0, 0, "a,b"},    {"a,b", 0, 1, ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(c.field, zeptool_GetTokenStr(c.text, c.sep, c.k)) << c.text << " " << c.k;
  EXPECT_STREQ("", zeptool_GetTokenStr(nullptr, ',', 0));
}

TEST(RingTexts, GetTokenStrFieldLengthLimit) {
  const std::string longest(32767, 'f'), too_long(32768, 'g');
  EXPECT_EQ(longest, zeptool_GetTokenStr(("x," + longest + ",y").c_str(), ',', 1));
  EXPECT_STREQ("", zeptool_GetTokenStr(("x," + too_long + ",y").c_str(), ',', 1));
  EXPECT_STREQ("", zeptool_GetTokenStr(too_long.c_str(), ',', 0));
  EXPECT_STREQ("y", zeptool_GetTokenStr(("x," + too_long + ",y").c_str(), ',', 2));
}

TEST(StrList, AppendsCutsAndRefuses) {
  char list[10 + 1];
  memset(list, '#', sizeof list);
  EXPECT_EQ(4, zeptool_AppendStr2StrList(list, "abc", 0, 10));
  EXPECT_EQ(10, zeptool_AppendStr2StrList(list, "defghi", 4, 10));
  EXPECT_EQ(0, memcmp("abc\0defgh\0#", list, 11));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, "x", 9, 10));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, "x", 10, 10));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, "x", -1, 10));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, "x", 0, 0));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, "x", 2147483647, 10));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(nullptr, "x", 0, 10));
  EXPECT_EQ(0, zeptool_AppendStr2StrList(list, nullptr, 0, 10));
  EXPECT_EQ(9, zeptool_AppendStr2StrList(list, "", 8, 10));
  EXPECT_EQ(0, memcmp("abc\0defg\0\0#", list, 11));
}

TEST(Characters, SlashesAndSwaps) {
  char path[] = "/a/b\\c/";
  zeptool_Slash2BackSlash(path);
  EXPECT_STREQ("\\a\\b\\c\\", path);
  zeptool_Slash2BackSlash(nullptr);
  char a = 'x', b = 'y';
  zeptool_SwapChr(&a, &b);
  EXPECT_EQ('y', a);
  EXPECT_EQ('x', b);
  zeptool_SwapChr(&a, &a);
  EXPECT_EQ('y', a);
  zeptool_SwapChr(&a, nullptr);
  EXPECT_EQ('y', a);
}

}  // namespace
