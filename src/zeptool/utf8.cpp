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
#include "zeptool.h"

namespace {
namespace ascii = zep::detail::ascii;

char u8_s[4];  // result of zeptool_GetUTF8_16: up to 3 bytes and the NUL
char *s_buf;   // search buffer of zeptool_UTF8strstr, kept between calls
Word s_bufSz;

// The largest search buffer a 16-bit size can hold: 127 blocks of 512 bytes.
constexpr u32 k_max_search = 65024;

const Byte *bytes(const char *s) { return reinterpret_cast<const Byte *>(s); }

constexpr bool is_cont(Byte c) { return (c & 0xC0) == 0x80; }
constexpr bool is_two_byte_lead(Byte c) { return (c & 0xE0) == 0xC0; }

// Size by the leading 1 bits: continuation bytes count 1, 0xF8..0xFF 5 to 8.
u32 leading_ones_size(Byte c) {
  if (c < 0x80) return 1;
  return static_cast<u32>(__builtin_clz(~(static_cast<u32>(c) << 24)));
}

// Size by the lead-byte patterns: 1 for ASCII and for every non-lead byte.
constexpr u32 pattern_size(Byte c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// Past the character at p under the leading-ones rule, stopping at a NUL
// inside it: the character cut short is still one character.
const Byte *skip_leading_ones(const Byte *p) {
  const u32 n = leading_ones_size(*p++);
  for (u32 i = 1; i < n && *p != 0; ++i) ++p;
  return p;
}

// Accented Latin-1 letters U+00C0..U+00DF (small letters fold onto them by
// clearing bit 5) and their plain letter; 0: no entry.
constexpr char k_fold[33] = "aaaaaaaceeeeiiii\0nooooo\0\0uuuu\0\0\0";

// Plain letter for the two-byte sequence lead, next; 0 when it has none. The
// second byte is not checked to be a continuation byte.
Byte fold_latin1(Byte lead, Byte next) {
  const u32 code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
  if (code < 0xC0 || code > 0xFF) return 0;
  return static_cast<Byte>(k_fold[(code & ~0x20u) - 0xC0]);
}

}  // namespace

extern "C" {

char *zeptool_GetUTF8_16(Word code) {
  Byte *out = reinterpret_cast<Byte *>(u8_s);
  out[zep::detail::encode_utf8_16(code, out)] = 0;
  return u8_s;
}

u32 zeptool_UTF8len(const char *s) {
  if (s == nullptr) return 0;
  u32 count = 0;
  for (const Byte *p = bytes(s); *p != 0; p = skip_leading_ones(p)) ++count;
  return count;
}

u32 zeptool_UTF8lenN(const char *s, u32 n) {
  if (s == nullptr || n == 0) return 0;
  u32 count = 0, budget = n;
  for (const Byte *p = bytes(s); *p != 0; p = skip_leading_ones(p)) {
    ++count;
    const u32 size = leading_ones_size(*p);
    if (budget <= size) break;
    budget -= size;
  }
  return count;
}

u32 zeptool_UTF8size(const char *s, u32 count) {
  if (s == nullptr) return 0;
  const Byte *p = bytes(s);
  for (; count != 0 && *p != 0; --count) p = skip_leading_ones(p);
  return static_cast<u32>(p - bytes(s));
}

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

u32 zeptool_UTF8skipChr(const char *s, u32 n) {
  u32 off = 0;
  for (; n != 0; --n) off += pattern_size(bytes(s)[off]);
  return off;
}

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

void zeptool_UTF8ToLower(char *dst, const char *src, Word size) {
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = bytes(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  while (*p != 0 && out < limit) {
    const Byte c = *p;
    if (c < 0x80) {
      dst[out++] = static_cast<char>(ascii::to_lower(c));
      ++p;
      continue;
    }
    if (is_two_byte_lead(c)) {
      if (p[1] == 0) break;  // a sequence cut short by the NUL ends the text
      if (const Byte f = fold_latin1(c, p[1])) {
        dst[out++] = static_cast<char>(f);
        p += 2;
        continue;
      }
    }
    dst[out++] = static_cast<char>(c);
    ++p;
  }
  dst[out] = 0;
}

void zeptool_CleanUTF8ToLower(char *dst, const char *src, Word *steps, Word size) {
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = bytes(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  size_t since = 0;  // source bytes consumed since the last output byte
  // A step is 16 bits wide: with steps asked for, the output ends (as when
  // dst is full) rather than write a step that does not fit.
  const size_t max_step = steps != nullptr ? 0xFFFF : SIZE_MAX;
  auto put = [&](Byte c) {
    if (steps != nullptr) steps[out] = static_cast<Word>(since);
    since = 0;
    dst[out++] = static_cast<char>(c);
  };
  while (*p != 0 && out < limit && since <= max_step) {
    const Byte c = *p;
    if (c < 0x80) {
      ++p;
      ++since;
      if (since > max_step) break;
      if (ascii::is_letter(c) || ascii::is_digit(c)) put(ascii::to_lower(c));
      continue;
    }
    if (is_two_byte_lead(c)) {
      if (p[1] == 0) {  // cut short by the NUL: the lead alone is dropped
        ++p;
        ++since;
        continue;
      }
      const Byte f = fold_latin1(c, p[1]);
      p += 2;
      since += 2;
      if (f != 0 && since <= max_step) put(f);
      continue;
    }
    // Any other non-ASCII byte goes with the whole run of them behind it.
    do {
      ++p;
      ++since;
    } while (*p >= 0x80);
  }
  dst[out] = 0;
  if (steps != nullptr) {
    // 0 when the output ended early: nothing is consumed after that.
    steps[out] = static_cast<Word>(since <= max_step ? since : 0);
    steps[out + 1] = 0;
  }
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
