// SPDX-License-Identifier: MIT
// fuzz_codepage.cpp: the four code-page converters on any bytes with any
// limit, each against a reference conversion written from the code pages'
// tables and RFC 3629's well-formed sequences (ill-formed UTF-8 ends the
// text), and the round trip UTF-8 -> code page -> UTF-8 on texts made of
// characters the fuzzer picks: every character the code page holds comes
// back, every other one comes back as "_" (line ends are LF on both sides;
// the input holds no CR).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "support.h"
#include "support/versions.h"
#include "utf8_reference.h"
#include "zeptool.h"

namespace {
using zep::fuzz::fail;

// The published Windows-1252 mapping of 0x80 .. 0x9F; 0 where it has none.
constexpr u32 k_cp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void put_utf8(std::string &out, u32 c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What a character becomes after the trip through the code page.
u32 after_trip(u32 c, bool cp1252) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  if (c <= 0x9F) return cp1252 && k_cp1252[c - 0x80] != 0 ? k_cp1252[c - 0x80] : '_';
  if (cp1252)
    for (u32 m : k_cp1252)
      if (m == c) return c;
  return '_';
}

// Copies a converter's result out of the shared buffer before the next call.
std::string take(const char *r, const char *what) {
  if (r == nullptr) fail("%s gave null", what);
  return r;
}

bool within(size_t done, int len) { return len <= 0 || done < static_cast<size_t>(len); }

// The code-page byte of a code point from U+0080 up.
char page_byte(u32 c, bool cp1252) {
  if (c <= 0xFF) return static_cast<char>(c);
  if (cp1252)
    for (u32 i = 0; i < 32; ++i)
      if (k_cp1252[i] == c) return static_cast<char>(0x80 + i);
  return '_';
}

// UTF-8 in, up to len characters, up to the first ill-formed one.
std::string from_utf8(const char *s, int len, bool crlf, bool cp1252) {
  std::string out;
  char prev = 0;
  for (size_t done = 0; *s != 0 && within(done, len); ++done) {
    const unsigned n = zep::fuzz::well_formed_length(s);
    if (n == 0) break;
    const u32 c = zep::fuzz::well_formed_code(s, n);
    if (c < 0x80) {
      if (c == '\n' && crlf && prev != '\r') out += '\r';
      prev = static_cast<char>(c);
      out += prev;
    } else {
      out += page_byte(c, cp1252);
    }
    s += n;
  }
  return out;
}

// Single bytes in, up to len of them.
std::string to_utf8(const char *s, int len, bool cp1252) {
  std::string out;
  for (size_t done = 0; *s != 0 && within(done, len); ++done, ++s) {
    const Byte c = static_cast<Byte>(*s);
    if (c < 0x80) {
      if (c != '\r' || s[1] != '\n') out += static_cast<char>(c);
    } else if (c >= 0xA0) {
      put_utf8(out, c);
    } else if (cp1252 && k_cp1252[c - 0x80] != 0) {
      put_utf8(out, k_cp1252[c - 0x80]);
    } else {
      out += '_';
    }
  }
  return out;
}

// Every version of each converter, not only the one this processor runs,
// against the same references.
void every_version(const char *s, int len, Byte crlf) {
  using t_latin1 = char *(const char *, int, Byte);
  using t_convert = char *(const char *, int);
  static const auto to_latin1 = zep::test::versions_named<t_latin1>("utf8_to_latin1");
  static const auto to_cp1252 = zep::test::versions_named<t_convert>("utf8_to_cp1252");
  static const auto from_latin1 = zep::test::versions_named<t_convert>("latin1_to_utf8");
  static const auto from_cp1252 = zep::test::versions_named<t_convert>("cp1252_to_utf8");
  if (to_latin1.empty() || to_cp1252.empty() || from_latin1.empty() || from_cp1252.empty())
    fail("a converter has no versions recorded");
  for (const auto &f : to_latin1)
    if (take(f(s, len, crlf), f.name.c_str()) != from_utf8(s, len, crlf != 0, false))
      fail("%s(len %d, crlf %u) differs from the reference", f.name.c_str(), len, crlf);
  for (const auto &f : to_cp1252)
    if (take(f(s, len), f.name.c_str()) != from_utf8(s, len, true, true))
      fail("%s(len %d) differs from the reference", f.name.c_str(), len);
  for (const auto &f : from_latin1)
    if (take(f(s, len), f.name.c_str()) != to_utf8(s, len, false))
      fail("%s(len %d) differs from the reference", f.name.c_str(), len);
  for (const auto &f : from_cp1252)
    if (take(f(s, len), f.name.c_str()) != to_utf8(s, len, true))
      fail("%s(len %d) differs from the reference", f.name.c_str(), len);
}

void any_bytes(FuzzedDataProvider &in) {
  const int len = in.ConsumeIntegralInRange<int>(-2, 300);
  const Byte crlf = in.ConsumeIntegral<Byte>();
  const std::string s = in.ConsumeRemainingBytesAsString();
  const zep::fuzz::Text t(s.data(), s.size());
  const size_t n = strlen(t.str());
  // A UTF-8-in converter puts at most two bytes (CR LF) per input byte; a
  // single-byte-in one at most three.
  if (take(zeptool_UTF8toISO8859_1(t.str(), len, crlf), "UTF8toISO8859_1").size() > 2 * n ||
      take(zeptool_UTF8toCP1252(t.str(), len), "UTF8toCP1252").size() > 2 * n ||
      take(zeptool_ISO8859_1toUTF8(t.str(), len), "ISO8859_1toUTF8").size() > 3 * n ||
      take(zeptool_CP1252toUTF8(t.str(), len), "CP1252toUTF8").size() > 3 * n)
    fail("a converter's result is longer than its input allows");
  if (take(zeptool_UTF8toISO8859_1(t.str(), len, crlf), "UTF8toISO8859_1") !=
      from_utf8(t.str(), len, crlf != 0, false))
    fail("UTF8toISO8859_1(len %d, crlf %u) differs from the reference", len, crlf);
  if (take(zeptool_UTF8toCP1252(t.str(), len), "UTF8toCP1252") !=
      from_utf8(t.str(), len, true, true))
    fail("UTF8toCP1252(len %d) differs from the reference", len);
  if (take(zeptool_ISO8859_1toUTF8(t.str(), len), "ISO8859_1toUTF8") !=
      to_utf8(t.str(), len, false))
    fail("ISO8859_1toUTF8(len %d) differs from the reference", len);
  if (take(zeptool_CP1252toUTF8(t.str(), len), "CP1252toUTF8") != to_utf8(t.str(), len, true))
    fail("CP1252toUTF8(len %d) differs from the reference", len);
  if (!take(zeptool_UTF8toCP1252(nullptr, len), "UTF8toCP1252").empty())
    fail("a null text converts to something");
  every_version(t.str(), len, crlf);
}

void round_trip(FuzzedDataProvider &in) {
  std::string text, want_iso, want_cp;
  while (in.remaining_bytes() >= 3 && text.size() < 4000) {
    const Byte kind = in.ConsumeIntegral<Byte>();
    const Word v = in.ConsumeIntegral<Word>();
    u32 c;
    switch (kind % 4) {
      case 0:
        c = 1 + v % 0x7F;
        break;  // ASCII, LF included
      case 1:
        c = 0x80 + v % 0x80;
        break;  // U+0080 .. U+00FF
      case 2:
        c = k_cp1252[v % 32];
        break;  // the Windows-1252 extras
      default:
        c = kind & 0x80 ? 0x10000 + (v << 4) % 0x100000 : 0x100 + v % 0xFF00;
    }
    if (c >= 0xD800 && c <= 0xDFFF) c += 0x800;  // a surrogate would end the text
    if (c == 0 || c == '\r') c = '\n';
    put_utf8(text, c);
    put_utf8(want_iso, after_trip(c, false));
    put_utf8(want_cp, after_trip(c, true));
  }
  const zep::fuzz::Text t(text.data(), text.size());
  for (Byte crlf : {0, 1}) {
    const std::string iso = take(zeptool_UTF8toISO8859_1(t.str(), 0, crlf), "UTF8toISO8859_1");
    const zep::fuzz::Text ti(iso.data(), iso.size());
    if (take(zeptool_ISO8859_1toUTF8(ti.str(), 0), "ISO8859_1toUTF8") != want_iso)
      fail("ISO 8859-1 round trip (crlf %u) of %zu bytes differs", crlf, text.size());
  }
  const std::string cp = take(zeptool_UTF8toCP1252(t.str(), 0), "UTF8toCP1252");
  const zep::fuzz::Text tc(cp.data(), cp.size());
  if (take(zeptool_CP1252toUTF8(tc.str(), 0), "CP1252toUTF8") != want_cp)
    fail("Windows-1252 round trip of %zu bytes differs", text.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zep::fuzz::one_of(data, size, round_trip, any_bytes);
}
