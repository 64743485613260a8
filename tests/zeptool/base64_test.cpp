// SPDX-License-Identifier: MIT
// Base64 encoding, decoding and checking, with output buffers that end at an
// inaccessible page so that a write past the capacity faults.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>

#include "support/guarded.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;

std::string encode(const std::string &data, Word cap = 1000) {
  std::string out(cap, '\xAA');
  const u32 n = zeptool_EncodeB64(reinterpret_cast<const Byte *>(data.data()), Word(data.size()),
                                  out.data(), cap);
  EXPECT_EQ(n, strlen(out.c_str())) << data;
  return out.substr(0, n);
}

TEST(Base64, EncodeTable) {
  const struct {
    const char *data;
    Word cap;
    const char *text;
  } cases[] = {
      {"Man", 64, "TWFu"}, {"Ma", 64, "TWE="}, {"M", 64, "TQ=="}, {"Many", 64, "TWFueQ=="},
      {"Man", 7, "TWFu"},  {"Man", 6, "TWF"},  {"M", 5, "TQ=="},  {"M", 4, "T"},
      {"Ma", 6, "TWE="},   {"Ma", 5, "TW"},    {"Man", 3, ""},    {"", 64, ""},
      {"Man", 4, "T"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.text, encode(c.data, c.cap)) << c.data << " " << c.cap;
  const Byte all[3] = {0xFB, 0xFF, 0xBF};  // uses "+" and "/"
  char out[8];
  EXPECT_EQ(4u, zeptool_EncodeB64(all, 3, out, sizeof out));
  EXPECT_STREQ("+/+/", out);
}

// For every length and capacity the output is the whole encoding when it
// fits, else its first cap - 3 characters, and nothing lands at or past cap.
TEST(Base64, EncodeNeverWritesPastCapacity) {
  GuardedPages pages;
  Byte data[40];
  for (size_t i = 0; i < sizeof data; ++i) data[i] = Byte(i * 37 + 11);
  for (Word len = 0; len <= sizeof data; ++len) {
    const std::string full = encode(std::string(reinterpret_cast<char *>(data), len));
    const u32 carrying = (len * 4u + 2) / 3;  // characters before the padding
    for (Word cap = 0; cap <= full.size() + 4; ++cap) {
      pages.fill(0xAA);
      char *out = pages.ending_at_guard<char>(cap);
      const u32 n = zeptool_EncodeB64(data, len, out, cap);
      if (cap == 0) {
        EXPECT_EQ(0u, n);
        for (size_t i = 0; i < pages.size(); ++i) ASSERT_EQ(0xAA, pages.begin()[i]);
        continue;
      }
      std::string want;
      if (len > 0 && cap > 3) want = cap - 3u >= carrying ? full : full.substr(0, cap - 3u);
      ASSERT_EQ(want.size(), n) << len << " " << cap;
      EXPECT_EQ(want, std::string(out, n)) << len << " " << cap;
      EXPECT_EQ(0, out[n]);
    }
  }
  char out = 'x';
  EXPECT_EQ(0u, zeptool_EncodeB64(nullptr, 3, &out, 1));
  EXPECT_EQ(0, out);
  EXPECT_EQ(0u, zeptool_EncodeB64(data, 3, nullptr, 8));
}

TEST(Base64, DecodeTable) {
  const struct {
    const char *text;
    Word len, cap;
    const char *data;
  } cases[] = {
      {"TWFu", 4, 3, "Man"},      {"TWE=", 4, 8, "Ma"},
      {"TQ==", 4, 8, "M"},        {"TWFu", 4, 2, "Ma"},
      {"TW Fu", 5, 8, "M"},       {"TWFu", 2, 8, "M"},
      {"TWFueQ==", 8, 8, "Many"}, {"TWFueQ", 6, 8, "Many"},
      {"TWFu", 3, 8, "Ma"},       {"T", 1, 8, ""},
      {"=TWFu", 5, 8, ""},        {"TWFu", 0, 8, ""},
      {"TWFu", 4, 0, ""},         {"+/+/", 4, 8, "\xFB\xFF\xBF"},
      {"TWF{", 4, 8, "Ma"},
  };
  for (const auto &c : cases) {
    Byte out[16];
    memset(out, 0xAA, sizeof out);
    const u32 n = zeptool_DecodeB64(c.text, c.len, out, c.cap);
    EXPECT_EQ(std::string(c.data), std::string(reinterpret_cast<char *>(out), n)) << c.text;
    EXPECT_EQ(0xAA, out[c.cap]) << c.text << ": a byte at cap was written";
  }
  // The characters next to each range of the alphabet end the data; the
  // ends of the ranges are members.
  for (const char c : std::string("*,.:@[`{\x7F\x80\xFF")) {
    const char text[] = {'T', 'W', 'F', c, 0};
    Byte out[8];
    EXPECT_EQ(2u, zeptool_DecodeB64(text, 4, out, sizeof out)) << int(c);
  }
  const struct {
    char c;
    Byte value;
  } ends[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'z', 51},
              {'0', 52}, {'9', 61}, {'+', 62}, {'/', 63}};
  for (const auto &e : ends) {
    const char text[] = {'A', 'A', 'A', e.c, 0};
    Byte out[8];
    EXPECT_EQ(3u, zeptool_DecodeB64(text, 4, out, sizeof out)) << e.c;
    EXPECT_EQ(e.value, out[2]) << e.c;
  }
  Byte out[4];
  EXPECT_EQ(0u, zeptool_DecodeB64(nullptr, 4, out, 4));
  EXPECT_EQ(0u, zeptool_DecodeB64("TWFu", 4, nullptr, 4));
}

// Random texts of alphabet characters decode into buffers ending at a guard:
// the bytes agree with an unbounded decoding and nothing is written at cap.
TEST(Base64, DecodeNeverWritesPastCapacity) {
  GuardedPages pages;
  std::mt19937 rng(5);
  const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 40, 'A');
    for (char &c : text) c = alphabet[rng() % 64];
    Byte whole[64];
    const u32 all = zeptool_DecodeB64(text.c_str(), Word(text.size()), whole, sizeof whole);
    ASSERT_EQ(text.size() * 3 / 4, all);
    for (Word cap = 1; cap <= all + 2; ++cap) {
      Byte *out = pages.ending_at_guard<Byte>(cap);
      const u32 n = zeptool_DecodeB64(text.c_str(), Word(text.size()), out, cap);
      ASSERT_EQ(all < cap ? all : cap, n);
      EXPECT_EQ(0, memcmp(whole, out, n)) << text << " " << cap;
    }
  }
}

TEST(Base64, Check) {
  const struct {
    const char *text;
    int result;
  } cases[] = {
      {"", 0},  {"TWFu", 0},   {"TW-u", 1},  {"TQ==", 0}, {"TQ=A", 2},     {"A===", 0},
      {"=", 0}, {"QQ==\n", 1}, {"QQ== ", 1}, {"+/09", 0}, {"TQ==\xC3", 1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, zeptool_CheckB64(c.text)) << c.text;
  EXPECT_EQ(-1, zeptool_CheckB64(nullptr));
  // Only the first 65535 characters are looked at.
  std::string long_text(65535, 'A');
  EXPECT_EQ(0, zeptool_CheckB64((long_text + "-").c_str()));
  EXPECT_EQ(1, zeptool_CheckB64((long_text.substr(1) + "-").c_str()));
}

// Runs the coreutils encoder on a file; false when it cannot be run.
bool coreutils_base64(const std::string &path, std::string &text) {
  const std::string command = "base64 -w 0 '" + path + "' 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return false;
  text.clear();
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  return pclose(p) == 0;
}

// Random byte strings of every length up to 300 encode as coreutils does,
// pass the checker and decode back to themselves.
TEST(Base64, RoundTripsAgreeWithCoreutils) {
  if (system("command -v base64 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no base64 program";
  char path[] = "/tmp/zep_b64_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::mt19937 rng(3);
  for (Word len = 0; len <= 300; ++len) {
    std::string data(len, 0);
    for (char &c : data) c = char(rng());
    FILE *f = fopen(path, "wb");
    ASSERT_NE(nullptr, f);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    std::string want;
    ASSERT_TRUE(coreutils_base64(path, want)) << len;
    const std::string text = encode(data, Word(want.size() + 3));
    ASSERT_EQ(want, text) << len;
    EXPECT_EQ(0, zeptool_CheckB64(text.c_str()));
    Byte back[300];
    const u32 n = zeptool_DecodeB64(text.c_str(), Word(text.size()), back, sizeof back);
    ASSERT_EQ(len, n);
    EXPECT_EQ(0, memcmp(data.data(), back, n)) << len;
  }
  unlink(path);
}

}  // namespace
