// SPDX-License-Identifier: MIT
// utf8.cpp: UTF-8 texts: encoding a 16-bit code, decoding one character,
// counting, measuring and stepping by characters, the lower-case and clean
// forms with their Latin-1 fold, the clean-form search, and the byte-wise
// locale lower-case copy. No function here reads past a text's NUL.
#include "utf8.hpp"

#include <ctype.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ascii.hpp"
#include "text_scan.hpp"
#include "zeptool.h"

namespace {
using namespace zep::detail;

char u8_s[4];  // result of zeptool_GetUTF8_16: up to 3 bytes and the NUL
char *s_buf;   // search buffer of zeptool_UTF8strstr, kept between calls
Word s_bufSz;

// The largest search buffer a 16-bit size can hold: 127 blocks of 512 bytes.
constexpr u32 k_max_search = 65024;

const Byte *bytes(const char *s) { return reinterpret_cast<const Byte *>(s); }

// The walks over whole texts, a version per processor: blocks of ASCII, and
// of complete characters, a vector at a time (text_shapes.hpp).
using t_len = u32(const char *);
using t_len_n = u32(const char *, u32);
using t_skip = u32(const char *, u32);
using t_lower = void(char *, const char *, Word);
using t_clean = void(char *, const char *, Word *, Word);
ZEP_PER_PROCESSOR(t_len, utf8_len, V3 ? x86_64_v3::utf8_len<32> : baseline::utf8_len<16>);
ZEP_PER_PROCESSOR(t_len_n, utf8_len_n, V3 ? x86_64_v3::utf8_len_n<32> : baseline::utf8_len_n<16>);
ZEP_PER_PROCESSOR(t_len_n, utf8_size, V3 ? x86_64_v3::utf8_size<32> : baseline::utf8_size<16>);
ZEP_PER_PROCESSOR(t_skip, utf8_skip, V3 ? x86_64_v3::utf8_skip<32> : baseline::utf8_skip<16>);
ZEP_PER_PROCESSOR(t_lower, utf8_to_lower,
                  V3 ? x86_64_v3::utf8_to_lower<32> : baseline::utf8_to_lower<16>);
ZEP_PER_PROCESSOR(t_clean, utf8_clean_to_lower,
                  V3 ? x86_64_v3::utf8_clean_to_lower<32> : baseline::utf8_clean_to_lower<16>);

}  // namespace

extern "C" {

char *zeptool_GetUTF8_16(Word code) {
  Byte *out = reinterpret_cast<Byte *>(u8_s);
  out[zep::detail::encode_utf8_16(code, out)] = 0;
  return u8_s;
}

u32 zeptool_UTF8len(const char *s) { return utf8_len(s); }

u32 zeptool_UTF8lenN(const char *s, u32 n) { return utf8_len_n(s, n); }

u32 zeptool_UTF8size(const char *s, u32 count) { return utf8_size(s, count); }

short zeptool_UTF8charSize(const char *p) { return static_cast<short>(pattern_size(*bytes(p))); }

u32 zeptool_UTF8prevChr(const char *s, u32 pos) {
  if (pos <= 1) return 0;  // the character before pos starts at 0, or none does
  const Byte *b = bytes(s);
  u32 i = pos - 1;
  if (b[i] < 0x80) return i;
  while (is_cont(b[i]))
    if (--i == 0) return 0;
  return b[i] >= 0xC0 ? i : 0;
}

u32 zeptool_UTF8nextChr(const char *s, u32 pos, u32 len) {
  return pos < len ? pos + pattern_size(bytes(s)[pos]) : len;
}

u32 zeptool_UTF8skipChr(const char *s, u32 n) { return utf8_skip(s, n); }

u32 zeptool_UTF8toUC(const char **cursor) {
  if (cursor == nullptr || *cursor == nullptr) return 0;
  const Byte *p = bytes(*cursor);
  if (p[0] < 0x80) {
    ++*cursor;
    return p[0];
  }
  const u32 n = pattern_size(p[0]);
  if (n == 1) return 0;  // a continuation byte or 0xF8..0xFF leads nothing
  u32 code = p[0] & (0x7Fu >> n);
  // In order, so that the first byte that is no continuation (a NUL too) stops.
  for (u32 i = 1; i < n; ++i) {
    if (!is_cont(p[i])) return 0;
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  *cursor += n;
  return code;
}

void zeptool_UTF8ToLower(char *dst, const char *src, Word size) { utf8_to_lower(dst, src, size); }

void zeptool_CleanUTF8ToLower(char *dst, const char *src, Word *steps, Word size) {
  utf8_clean_to_lower(dst, src, steps, size);
}

int zeptool_UTF8strstr(const char *text, const char *pattern) {
  if (text == nullptr || pattern == nullptr || *text == 0 || *pattern == 0) return -1;
  // Lengths beyond the largest buffer need not be known exactly.
  const u32 lt = static_cast<u32>(strnlen(text, k_max_search));
  const u32 lp = static_cast<u32>(strnlen(pattern, k_max_search));
  if (lt < lp) return 1;
  const u32 need = lt + lp + 2;
  if (need > k_max_search) return -1;
  if (s_buf == nullptr || s_bufSz < need) {
    const u32 size = (need + 511) & ~511u;
    char *grown = static_cast<char *>(realloc(s_buf, size));
    if (grown == nullptr) {
      free(s_buf);  // the next search starts with a fresh block
      s_buf = nullptr;
      s_bufSz = 0;
      return -32;
    }
    s_buf = grown;
    s_bufSz = static_cast<Word>(size);
  }
  zeptool_CleanUTF8ToLower(s_buf, text, nullptr, static_cast<Word>(lt + 1));
  zeptool_CleanUTF8ToLower(s_buf + lt + 1, pattern, nullptr, static_cast<Word>(lp + 1));
  return strstr(s_buf, s_buf + lt + 1) != nullptr ? 0 : 1;
}

void ToLower(char *dst, const char *src, Word size) {
  if (size == 0) return;
  dst[size - 1] = 0;
  if (size == 1) return;
  u32 i = 0;
  for (; i < size - 1u && src[i] != 0; ++i)
    dst[i] = static_cast<char>(tolower(static_cast<Byte>(src[i])));
  dst[i] = 0;
}

}  // extern "C"
