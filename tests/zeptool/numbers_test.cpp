// Cursor readers, hex digits and bytes, byte order, IPv4 addresses, hex
// colours and tax identifiers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>
#include <random>
#include <string>

#include "zeptool.h"

namespace {

// One cursor read: the text, the expected result and where the cursor ends,
// as an offset into the text (-1: unmoved).
struct CursorCase {
  const char *text;
  int result;
  int end;
};

template <typename Reader>
void check_cursor_cases(Reader read, const CursorCase *cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CursorCase &c = cases[i];
    const char *p = c.text;
    EXPECT_EQ(c.result, read(&p)) << '"' << c.text << '"';
    EXPECT_EQ(c.text + (c.end < 0 ? 0 : c.end), p) << '"' << c.text << '"';
  }
}

TEST(CursorReaders, GetNum8) {
  const CursorCase cases[] = {
      {"ab12cd", 12, 4}, {"xyz", 0, 3}, {"256", -2, -1},   {"255", 255, 3},
      {"007", 7, 3},     {"", 0, 0},    {"1.2", 1, 1},     {".2", 2, 2},
      {"99999", -2, -1}, {"0", 0, 1},   {"a0256", -2, -1}, {"-5", 5, 2},
  };
  check_cursor_cases(zeptool_GetNum8, cases, std::size(cases));
  const char *null_text = nullptr;
  EXPECT_EQ(-1, zeptool_GetNum8(&null_text));
  EXPECT_EQ(-1, zeptool_GetNum8(nullptr));
}

TEST(CursorReaders, GetNum) {
  const CursorCase cases[] = {
      {"  -42x", -42, 5},
      {"+x", 0, 1},
      {"2147483647", 2147483647, 10},
      {"-2147483647", -2147483647, 11},
      {"2147483648", 0, -1},
      {"-2147483648", 0, -1},
      {"99999999999999999999999", 0, -1},
      {" \t 00000000002147483647z", 2147483647, 23},
      {"-0", 0, 2},
      {"0", 0, 1},
      {"", 0, 0},
      {"  ", 0, 2},
      {" - 5", 0, 2},  // the sign must touch the digits
      {"--5", 0, 1},
      {"\n5", 0, 0},  // only blanks and tabs are skipped
      {"12:30", 12, 2},
  };
  check_cursor_cases(zeptool_GetNum, cases, std::size(cases));
  const char *null_text = nullptr;
  EXPECT_EQ(0, zeptool_GetNum(&null_text));
  EXPECT_EQ(nullptr, null_text);
  EXPECT_EQ(0, zeptool_GetNum(nullptr));
}

// Random texts of blanks, an optional sign, digits and a tail: within the int
// range the value and the end agree with strtol; above it the cursor stays.
TEST(CursorReaders, GetNumAgreesWithStrtol) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string s(rng() % 3, ' ');
    if (rng() % 2) s += '\t';
    s += "+-x"[rng() % 3];
    const int digits = 1 + int(rng() % 12);
    for (int i = 0; i < digits; ++i) s += char('0' + rng() % 10);
    s += "x:. "[rng() % 4];
    const char *p = s.c_str();
    char *end = nullptr;
    const long want = strtol(s.c_str(), &end, 10);
    const int got = zeptool_GetNum(&p);
    if (end == s.c_str()) {  // strtol sees no number ("x..." or a bare sign)
      EXPECT_EQ(0, got) << s;
    } else if (want > INT_MAX || want < -INT_MAX) {
      EXPECT_EQ(0, got) << s;
      EXPECT_EQ(s.c_str(), p) << s;
    } else {
      EXPECT_EQ(want, got) << s;
      EXPECT_EQ(end, p) << s;
    }
  }
}

TEST(CursorReaders, SkipSpc) {
  const struct {
    const char *text, *set;
    int end;
  } cases[] = {
      {" \t a", " \t", 3}, {"", " \t", 0},    {"   ", " ", 3},
      {"a ", " ", 0},      {"--/x", "-/", 3}, {"abc", "", 0},
  };
  for (const auto &c : cases) {
    const char *p = c.text;
    zeptool_SkipSpc(&p, c.set);
    EXPECT_EQ(c.text + c.end, p) << '"' << c.text << '"';
  }
  const char *p = "  x";
  zeptool_SkipSpc(&p, nullptr);
  EXPECT_STREQ("  x", p);
  const char *null_text = nullptr;
  zeptool_SkipSpc(&null_text, " ");
  EXPECT_EQ(nullptr, null_text);
  zeptool_SkipSpc(nullptr, " ");
}

}  // namespace
