// SPDX-License-Identifier: MIT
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

// Reader is deduced because the readers may differ in return type; each must accept the address of
// a const char pointer.
template <typename Reader>
void check_cursor_cases(Reader read, const CursorCase *cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const CursorCase &c = cases[i];
    const char *p = c.text;
    EXPECT_EQ(c.result, read(&p)) << '"' << c.text << '"';
    // EXPECT_EQ on char pointers compares addresses, not characters, which is what a cursor check
    // needs.
    EXPECT_EQ(c.text + (c.end < 0 ? 0 : c.end), p) << '"' << c.text << '"';
  }
}

TEST(CursorReaders, GetNum8) {
  // Everything before the first digit is skipped, a minus sign included, so "-5" reads as 5 and
  // "xyz" runs to its end with 0. A number above 255 gives -2 and leaves the cursor at the very
  // start, even before skipped letters as in "a0256".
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
  // The range is symmetric: -2147483648 is refused like 2147483648, with result 0 and an unmoved
  // cursor. Leading zeros do not count towards overflow. A sign without digits is still consumed,
  // so "+x" ends at offset 1.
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
  // A fixed seed makes the engine produce the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string s(rng() % 3, ' ');
    if (rng() % 2) s += '\t';
    s += "+-x"[rng() % 3];
    // Up to 12 digits reach both sides of the int limit, yet a 64-bit long holds them without
    // strtol clamping the value.
    const int digits = 1 + int(rng() % 12);
    for (int i = 0; i < digits; ++i) s += char('0' + rng() % 10);
    s += "x:. "[rng() % 4];
    const char *p = s.c_str();
    char *end = nullptr;
    const long want = strtol(s.c_str(), &end, 10);
    const int got = zeptool_GetNum(&p);
    // The cursor is not compared in this branch: strtol reports the start of the text, while
    // GetNum may already have passed blanks or a sign.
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
  // Characters from set are skipped at the front of the text, in whatever order they come; "a "
  // stays put because its blank is not leading. An empty or null set skips nothing.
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
  // Nothing to compare: the call just has to return.
  zeptool_SkipSpc(nullptr, " ");
}

TEST(Hex, DigitsBytesAndTexts) {
  EXPECT_STREQ("0A", zeptool_GetHex(0x0A));
  EXPECT_STREQ("FF", zeptool_GetHex(0xFF));
  EXPECT_STREQ("00", zeptool_GetHex(0));
  for (int b = 0; b < 256; ++b) {
    char want[3];
    snprintf(want, sizeof want, "%02X", b);
    ASSERT_STREQ(want, zeptool_GetHex(Byte(b)));
    ASSERT_EQ(b, zeptool_GetHexByte(want));
  }
  // Covers all 256 byte values, negative ones included, since char may be signed and a digit
  // lookup must not go wrong on them.
  for (int c = -128; c < 128; ++c) {
    const char *digits = "0123456789abcdef", *upper = "0123456789ABCDEF";
    // Zero is handled apart because strchr also finds the terminator, which would make character 0
    // look like a digit of value 16.
    const char *at = c ? strchr(digits, c) : nullptr;
    const char *at_upper = c ? strchr(upper, c) : nullptr;
    const int want = at ? int(at - digits) : at_upper ? int(at_upper - upper) : -1;
    EXPECT_EQ(want, zeptool_GetHexDigit(char(c))) << c;
  }
  // One or two digits are read and the rest is ignored: "F" is 15 and "abc" is 0xAB = 171. A bad
  // second character spoils the whole byte, so "1g" gives -1.
  const struct {
    const char *text;
    int value;
  } bytes[] = {{"1f", 31}, {"F", 15}, {"abc", 171}, {"1g", -1}, {"", -1}, {"g1", -1}, {"0", 0}};
  for (const auto &c : bytes) EXPECT_EQ(c.value, zeptool_GetHexByte(c.text)) << c.text;
  EXPECT_EQ(-1, zeptool_GetHexByte(nullptr));
}

// Holds on little-endian hosts alone; on a big-endian one the swap expected here would not take
// place.
TEST(ByteOrder, LittleEndianHost) {
  EXPECT_EQ(0, zeptool_BigEndian());
  EXPECT_EQ(0x3412, zeptool_htons(0x1234));
  EXPECT_EQ(0x1234, zeptool_ntohs(zeptool_htons(0x1234)));
  for (unsigned n : {0u, 1u, 80u, 0xFF00u, 0xFFFFu})
    EXPECT_EQ(htons(Word(n)), zeptool_htons(Word(n)));
}

u32 address(Byte a, Byte b, Byte c, Byte d) { return a | b << 8 | c << 16 | u32(d) << 24; }

TEST(IPv4, ReadIP) {
  // Three dots are required, but an empty octet counts as 0, and reading stops after the fourth
  // number, so a port is ignored. Refusal is 0, the same value as the address 0.0.0.0.
  const struct {
    const char *text;
    u32 addr;
  } cases[] = {
      {"192.168.1.2", address(0xC0, 0xA8, 1, 2)},
      {"1..2.3", address(1, 0, 2, 3)},
      {"1.2.3.4:80", address(1, 2, 3, 4)},
      {"1.2.3.", address(1, 2, 3, 0)},
      {"255.255.255.255", 0xFFFFFFFF},
      {"1.2.3", 0},
      {"256.1.1.1", 0},
      {"1.2.3.256", 0},
      {"1,2.3.4", 0},
      {" 1.2.3.4", 0},
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(c.addr, zeptool_ReadIP(c.text)) << c.text;
  EXPECT_EQ(0u, zeptool_ReadIP(nullptr));
}

// On canonical dotted texts both readers give what inet_pton stores.
TEST(IPv4, ReadersAgreeWithInetPton) {
  std::mt19937 rng(11);
  for (int round = 0; round < 5000; ++round) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(rng() % 256), unsigned(rng() % 256),
             unsigned(rng() % 256), unsigned(rng() % 256));
    u32 want = 0;
    ASSERT_EQ(1, inet_pton(AF_INET, text, &want)) << text;
    EXPECT_EQ(want, zeptool_ReadIP(text)) << text;
    u32 got = 0;
    // The port pointer may be null when the caller wants the address alone.
    EXPECT_EQ(0, zeptool_inet_aton(text, &got, nullptr)) << text;
    EXPECT_EQ(want, got) << text;
    EXPECT_STREQ(text, zeptool_GetIP(want));
  }
}

TEST(IPv4, InetAtonWithPort) {
  const struct {
    const char *text;
    int result;
    u32 addr;
    Word port;  // host order
  } cases[] = {
      {"10.0.0.1:80", 0, address(10, 0, 0, 1), 80},
      {"1 2 3 4", 0, address(1, 2, 3, 4), 0},
      {"10.1", 0, address(10, 1, 0, 0), 0},
      {"1.2.3.4:x", 0, address(1, 2, 3, 4), 0},
      {"1.2.3.4:0", 0, address(1, 2, 3, 4), 0},
      {"1.2.3.4:-5", 0, address(1, 2, 3, 4), 0},
      {"1.2.3.4:65535", 0, address(1, 2, 3, 4), 65535},
      {"1.2.3.4:65616", 0, address(1, 2, 3, 4), 80},  // the low 16 bits
      {"1.2.3.4 :80", 0, address(1, 2, 3, 4), 0},     // the colon must follow at once
      {"1.2.3.999", -1, 0, 0},
      {"300", -1, 0, 0},
  };
  for (const auto &c : cases) {
    // Marker values show that a refused text leaves both outputs untouched, while a text without a
    // port does store 0.
    u32 addr = 0xDEADBEEF;
    Word port = 0xBEEF;
    EXPECT_EQ(c.result, zeptool_inet_aton(c.text, &addr, &port)) << c.text;
    EXPECT_EQ(c.result ? 0xDEADBEEF : c.addr, addr) << c.text;
    EXPECT_EQ(c.result ? 0xBEEF : htons(c.port), port) << c.text;
  }
  u32 addr = 0;
  Word port = 0;
  ASSERT_EQ(0, zeptool_inet_aton("10.0.0.1:80", &addr, &port));
  // Looks at the port as it lies in memory: 80 is 0x0050, and network order puts the 00 first.
  Byte bytes[2];
  memcpy(bytes, &port, 2);
  EXPECT_EQ(0x00, bytes[0]);
  EXPECT_EQ(0x50, bytes[1]);
  EXPECT_STREQ("10.0.0.1", zeptool_GetIP(addr));
  EXPECT_STREQ("10.0.0.1:80", zeptool_GetIPp(addr, port));
  EXPECT_STREQ("255.255.255.255:65535", zeptool_GetIPp(0xFFFFFFFF, 0xFFFF));
  EXPECT_EQ(-1, zeptool_inet_aton(nullptr, &addr, &port));
  EXPECT_EQ(-1, zeptool_inet_aton("1.2.3.4", nullptr, &port));
}

TEST(HexRGB, Colours) {
  // Red is in the lowest byte and blue in the third, so FF8000 is 255 + 128 * 256 = 33023. Colours
  // take 24 bits and are not negative, which leaves -1 free for refusal.
  const struct {
    const char *text;
    int colour;
  } cases[] = {
      {"FF8000", 255 + 128 * 256},
      {"0000ff", 255 << 16},
      {"fff", 0},
      {"#FF8000", -1},
      {"GG0000", -1},
      {"FF80", -1},
      {"FF80001", -1},
      {"", -1},
      {"12345g", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(c.colour, zeptool_GetHexRGB(c.text)) << c.text;
  EXPECT_EQ(-1, zeptool_GetHexRGB(nullptr));
}

TEST(TaxID, Read) {
  // The letters are stored in upper case, or as 0 where there is none. Dots, commas and dashes
  // inside the number are skipped, so "1.23" reads as 123, but a blank after the digits ends it:
  // "12 34" is 12.
  const struct {
    const char *text;
    int result;
    u32 num;
    char prefix, suffix;
  } cases[] = {
      {" x-1.23-z", 0, 123, 'X', 'Z'},
      {"678Z", 0, 678, 0, 'Z'},
      {"B-1.2.3", 0, 123, 'B', 0},
      {"12 34", 0, 12, 0, 0},
      {"1,234,567.", 0, 1234567, 0, 0},
      {"4294967296", 0, 0, 0, 0},  // wraps modulo 2^32
      {"007a", 0, 7, 0, 'A'},
      {"ABC", -1, 0, 0, 0},
      {"", -1, 0, 0, 0},
      {" - ", -1, 0, 0, 0},
      {"x", -1, 0, 0, 0},
      // The neighbours of the letter and digit ranges are no letters or digits.
      {"{123", -1, 0, 0, 0},
      {"[123", -1, 0, 0, 0},
      {"@123", -1, 0, 0, 0},
      {"`123", -1, 0, 0, 0},
      {":123", -1, 0, 0, 0},
      {"a:1", -1, 0, 0, 0},
      {"z0", 0, 0, 'Z', 0},
      {"Z9a", 0, 9, 'Z', 'A'},
      {"12{", 0, 12, 0, 0},
      {"12[", 0, 12, 0, 0},
      {"12@", 0, 12, 0, 0},
      {"12`", 0, 12, 0, 0},
      {"12/z", 0, 12, 0, 'Z'},
  };
  for (const auto &c : cases) {
    // Start values no accepted case expects, so the checks below can tell that a refusal stored
    // nothing.
    u32 num = 99;
    char letters[2] = {'?', '?'};
    EXPECT_EQ(c.result, zeptool_GetTaxID(c.text, &num, letters)) << c.text;
    EXPECT_EQ(c.result ? 99 : c.num, num) << c.text;
    EXPECT_EQ(c.result ? '?' : c.prefix, letters[0]) << c.text;
    EXPECT_EQ(c.result ? '?' : c.suffix, letters[1]) << c.text;
  }
  u32 num;
  char letters[2];
  EXPECT_EQ(-1, zeptool_GetTaxID(nullptr, &num, letters));
  EXPECT_EQ(-1, zeptool_GetTaxID("1", nullptr, letters));
  EXPECT_EQ(-1, zeptool_GetTaxID("1", &num, nullptr));
}

TEST(TaxID, Write) {
  // The number 0 is written when a letter stands beside it, as in "0Z" or "X0". With no letters
  // either, the identifier is empty and so is the text.
  const struct {
    u32 num;
    char prefix, suffix;
    const char *text;
  } cases[] = {
      {678, 0, 'Z', "678Z"},
      {0, 0, 0, ""},
      {0, 0, 'Z', "0Z"},
      {0, 'X', 0, "X0"},
      {123, 'X', 'Z', "X123Z"},
      {5, 0, 0, "5"},
      {4294967295u, 'X', 'Z', "X4294967295Z"},
  };
  for (const auto &c : cases) {
    // Two characters without a terminator: the writer may read these two and no more, and 0 means
    // no letter.
    const char letters[2] = {c.prefix, c.suffix};
    EXPECT_STREQ(c.text, zeptool_GetTaxIDS(c.num, letters)) << c.num;
  }
  EXPECT_STREQ("", zeptool_GetTaxIDS(123, nullptr));
  // Reading the text back gives the identifier again.
  u32 num = 0;
  char letters[2];
  // Uses the largest u32, whose ten digits must come back without wrapping, with a letter on both
  // sides.
  ASSERT_EQ(0, zeptool_GetTaxID(zeptool_GetTaxIDS(4294967295u, "QR"), &num, letters));
  EXPECT_EQ(4294967295u, num);
  EXPECT_EQ('Q', letters[0]);
  EXPECT_EQ('R', letters[1]);
}

}  // namespace
