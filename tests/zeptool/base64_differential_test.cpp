// SPDX-License-Identifier: MIT
// The Base64 decoder and encoder against one-character-at-a-time versions
// written from their contracts. Decoding: the same count, the same bytes
// written (the partial byte after the last complete one included) and
// nothing else touched, on random texts, every byte value at every position
// of several blocks, padding, texts cut anywhere, every capacity around
// where decoding ends, texts that end at an inaccessible page (len ending
// there too, or reaching past it after the data's end) and texts that cross
// a page boundary. Encoding: the same characters, terminator and
// untouched rest for every length and capacity around the end, with the
// input ending at an inaccessible page. Every case runs through the public
// functions and through every processor version of the entries behind them.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/versions.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;
using zep::test::Implementation;

using t_decode = u32(const char *, Word, Byte *, Word);
using t_encode = u32(const Byte *, Word, char *, Word);

// The public function first, then every version this processor runs.
template <typename Fn>
std::vector<Implementation<Fn>> with_versions(Fn *pub, const char *pub_name, const char *entry) {
  std::vector<Implementation<Fn>> all = {{pub, pub_name}};
  for (const auto &v : zep::test::versions_named<Fn>(entry)) all.push_back(v);
  return all;
}
const std::vector<Implementation<t_decode>> &decoders() {
  static const auto all =
      with_versions<t_decode>(zeptool_DecodeB64, "zeptool_DecodeB64", "b64_decode");
  return all;
}
const std::vector<Implementation<t_encode>> &encoders() {
  static const auto all =
      with_versions<t_encode>(zeptool_EncodeB64, "zeptool_EncodeB64", "b64_encode");
  return all;
}

// Each direction has a version per processor level up to this processor's.
TEST(Base64Differential, EveryVersionIsListed) {
  const size_t levels =
      zep::test::resolved_versions_only() ? 1 : size_t{zep::detail::processor_level_now()} + 1;
  EXPECT_EQ(1 + levels, decoders().size());
  EXPECT_EQ(1 + levels, encoders().size());
}

const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

u32 reference_decode(const char *text, Word len, Byte *out, Word cap) {
  if (len == 0 || cap == 0) return 0;
  u32 count = 0;
  for (u32 i = 0; i < len && count < cap; ++i) {
    const int v = value_of(text[i]);
    if (v < 0) break;
    if (i % 4 == 0) {
      out[count] = Byte(v << 2);
    } else if (i % 4 == 1) {
      out[count++] |= Byte(v >> 4);
      if (count < cap) out[count] = Byte(v << 4);
    } else if (i % 4 == 2) {
      out[count++] |= Byte(v >> 2);
      if (count < cap) out[count] = Byte(v << 6);
    } else {
      out[count++] |= Byte(v);
    }
  }
  return count;
}

// Decodes text[0, len) with capacity cap into an output that ends at a
// guard page, and compares count and every byte of the capacity with the
// reference. The text lies where the caller put it. False on a difference.
class Differential {
 public:
  bool same(const char *text, Word len, Word cap) {
    std::vector<Byte> want(cap + 1, 0x5C);
    const u32 expected = reference_decode(text, len, want.data(), cap);
    bool ok = true;
    for (const auto &f : decoders()) {
      Byte *out = out_.ending_at_guard<Byte>(cap);
      memset(out, 0x5C, cap);
      const u32 got = f(text, len, out, cap);
      EXPECT_EQ(expected, got) << f.name << " " << describe(text, len, cap);
      EXPECT_EQ(0, memcmp(want.data(), out, cap)) << f.name << " " << describe(text, len, cap);
      ok = ok && expected == got && memcmp(want.data(), out, cap) == 0;
    }
    return ok;
  }
  // The same text placed so that its last character lies directly before a
  // guard page: a read past len faults.
  bool same_at_guard(const std::string &text, Word len, Word cap) {
    char *t = in_.ending_at_guard<char>(len);
    memcpy(t, text.data(), len);
    return same(t, len, cap);
  }

 private:
  static std::string describe(const char *text, Word len, Word cap) {
    return "text '" + std::string(text, len < 80 ? len : 80) + "' len " + std::to_string(len) +
           " cap " + std::to_string(cap);
  }
  GuardedPages out_{70000};
  GuardedPages in_{70000};
};

std::string random_text(std::mt19937 &rng, size_t n) {
  std::string t(n, 'A');
  for (char &c : t) c = k_alphabet[rng() % 64];
  return t;
}

// Capacities worth trying for a text whose full decoding has `full` bytes:
// none, tiny, every one around the end, and ample.
std::vector<Word> capacities(u32 full) {
  std::vector<Word> caps = {0, 1, 2, 3, 4, 11, 12, 13, 24, 25, Word(full + 40)};
  for (u32 c = full > 3 ? full - 3 : 1; c <= full + 3; ++c) caps.push_back(Word(c));
  return caps;
}

TEST(Base64Differential, RandomTextsLengthsAndCapacities) {
  Differential d;
  std::mt19937 rng(64);
  for (int round = 0; round < 315; ++round) {
    const size_t n = round < 300 ? size_t(round) : 1000 + rng() % 64000;
    const std::string text = random_text(rng, n);
    for (const Word cap : capacities(u32(n * 3 / 4)))
      ASSERT_TRUE(d.same_at_guard(text, Word(n), cap)) << round;
    // Cut anywhere: len ends inside a group.
    const Word cut = Word(n ? rng() % n : 0);
    ASSERT_TRUE(d.same_at_guard(text, cut, 65535));
  }
}

// Decoding in place, into the text's own bytes, works as the character-wise
// decoding does: each byte lands behind the characters still to be read.
TEST(Base64Differential, InPlace) {
  std::mt19937 rng(12);
  for (size_t n : {0, 1, 5, 16, 17, 31, 32, 33, 100, 1001, 4096, 60000}) {
    const std::string text = random_text(rng, n) + "==";
    std::vector<Byte> want(n + 1);
    const u32 expected = reference_decode(text.data(), Word(text.size()), want.data(), Word(n + 1));
    for (const auto &f : decoders()) {
      std::string buf = text;
      const u32 got =
          f(buf.data(), Word(buf.size()), reinterpret_cast<Byte *>(buf.data()), Word(n + 1));
      ASSERT_EQ(expected, got) << f.name << " " << n;
      EXPECT_EQ(0, memcmp(want.data(), buf.data(), got)) << f.name << " " << n;
    }
  }
}

// Every byte value at every position of the first blocks ends the data
// exactly where the reference does, whatever the capacity.
TEST(Base64Differential, EveryByteAtEveryPosition) {
  Differential d;
  std::mt19937 rng(256);
  const std::string base = random_text(rng, 100);
  for (int c = 0; c < 256; ++c) {
    for (size_t pos = 0; pos < base.size(); ++pos) {
      std::string text = base;
      text[pos] = char(c);
      const u32 full = u32(pos * 3 / 4);
      for (const Word cap :
           {Word(full ? full : 1), Word(full + 1), Word(full + 2), Word(75), Word(200)})
        ASSERT_TRUE(d.same_at_guard(text, Word(text.size()), cap)) << c << " at " << pos;
    }
  }
}

// Padding, blanks and line breaks end the data; a NUL ends it even when len
// goes on.
TEST(Base64Differential, PaddingAndTerminators) {
  Differential d;
  std::mt19937 rng(61);
  for (size_t n = 0; n < 80; ++n) {
    const std::string body = random_text(rng, n);
    for (const char *end : {"=", "==", "===", "\n", " ", "\r\n", "=A", "-_"}) {
      const std::string text = body + end + random_text(rng, 40);
      for (const Word cap : capacities(u32(n * 3 / 4)))
        ASSERT_TRUE(d.same_at_guard(text, Word(text.size()), cap)) << n << " " << end;
    }
    // A text with its terminator, read with a len beyond it.
    const std::string with_nul = body + '\0' + "QUJD";
    ASSERT_TRUE(d.same(with_nul.c_str(), Word(with_nul.size() + 1), 200)) << n;
  }
}

// Texts that cross a page boundary, starting at every offset before it, and
// with an invalid character on either side of it.
TEST(Base64Differential, TextsAcrossAPageBoundary) {
  Differential d;
  GuardedPages pages(2 * 4096);
  char *boundary = reinterpret_cast<char *>(pages.begin()) + 4096;
  std::mt19937 rng(4096);
  for (size_t before = 1; before <= 48; ++before) {
    // Where an invalid character lies, from the boundary; 99: none.
    for (const int bad : {99, -2, -1, 0, 1, 5}) {
      if (int(before) + bad < 0) continue;
      std::string text = random_text(rng, before + 48);
      if (bad != 99) text[size_t(int(before) + bad)] = '*';
      char *t = boundary - before;
      memcpy(t, text.data(), text.size());
      for (const Word cap : capacities(u32(text.size() * 3 / 4)))
        ASSERT_TRUE(d.same(t, Word(text.size()), cap)) << before << " " << bad;
    }
  }
}

// Data that ends a few characters before an inaccessible page, read with a
// len that reaches past the page: decoding stops at the character that ends
// the data and loads nothing beyond it.
TEST(Base64Differential, DataEndingBeforeAGuardWithLenBeyondIt) {
  Differential d;
  GuardedPages pages;
  std::mt19937 rng(4095);
  for (size_t n = 0; n <= 64; ++n) {
    for (const char *end : {"=", "==", " ", "\n"}) {
      const std::string body = random_text(rng, n);
      char *t = pages.ending_at_guard<char>(n + strlen(end) + 1);  // and a NUL
      memcpy(t, body.data(), n);
      memcpy(t + n, end, strlen(end) + 1);
      for (const Word len : {Word(n + 16), Word(n + 40), Word(65535)})
        for (const Word cap : capacities(u32(n * 3 / 4)))
          ASSERT_TRUE(d.same(t, len, cap)) << n << " '" << end << "' " << len;
    }
  }
}

// The whole padded encoding, cut as the capacity requires: nothing when cap
// is 3 or less, else the whole text when the characters that carry input
// bits fit in cap - 3, else its first cap - 3 characters; then a NUL.
u32 reference_encode(const Byte *data, Word len, char *out, Word cap) {
  if (cap == 0) return 0;
  std::string full;
  for (u32 bit = 0; bit < len * 8u; bit += 6) {
    u32 v = 0;
    for (u32 k = bit; k < bit + 6; ++k)
      v = v << 1 | (k < len * 8u ? (data[k / 8] >> (7 - k % 8)) & 1u : 0);
    full += k_alphabet[v];
  }
  const size_t carrying = full.size();
  while (full.size() % 4) full += '=';
  if (cap <= 3)
    full.clear();
  else if (cap - 3u < carrying)
    full.resize(cap - 3u);
  memcpy(out, full.c_str(), full.size() + 1);
  return u32(full.size());
}

// The input ends at an inaccessible page: a vector block may load bytes
// beyond its groups only where the input has them.
TEST(Base64Differential, EncodeEveryLengthAndCapacity) {
  GuardedPages pages(90000);
  GuardedPages input(48010);
  std::mt19937 rng(3);
  std::vector<Byte> data(48010);
  for (Byte &b : data) b = Byte(rng());
  std::vector<Word> lengths;
  for (Word n = 0; n < 200; ++n) lengths.push_back(n);
  for (Word n : {1000, 4095, 4096, 4097, 48000, 48001, 48002}) lengths.push_back(n);
  for (const Word len : lengths) {
    Byte *in = input.ending_at_guard<Byte>(len);
    memcpy(in, data.data(), len);
    const u32 full = (len + 2u) / 3 * 4;
    std::vector<Word> caps = {1, 2, 3, 4, 5, 6, 7, 8, 9, 65535};
    for (u32 c = full > 8 ? full - 8 : 1; c <= full + 4; ++c) caps.push_back(Word(c));
    for (const Word cap : caps) {
      std::vector<char> want(cap, '\x5C');
      const u32 expected = reference_encode(data.data(), len, want.data(), cap);
      for (const auto &f : encoders()) {
        char *out = pages.ending_at_guard<char>(cap);
        memset(out, 0x5C, cap);
        ASSERT_EQ(expected, f(in, len, out, cap)) << f.name << " " << len << " " << cap;
        ASSERT_EQ(0, memcmp(want.data(), out, cap)) << f.name << " " << len << " " << cap;
      }
    }
  }
}

}  // namespace
