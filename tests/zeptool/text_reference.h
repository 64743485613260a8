// SPDX-License-Identifier: MIT
// text_reference.h: the UTF-8 walks, lower-case copies and code-page
// converters as they were written a byte at a time, before any of them took
// blocks at once: the oracle every version of the library's functions must
// agree with, ill-formed input included. Kept apart from the library, so a
// change to the library cannot change the oracle too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "zeptool.h"

namespace zep::test::reference {

// Walks NUL-terminated UTF-8 to count, measure, fold and convert it, keeping no state between
// calls. Two size rules coexist: len, len_n and size advance by leading one bits and stop at the
// NUL, while skip goes by the lead byte's pattern and does not look for the NUL. Both lower-case
// copies share fold_latin1; to_lower_copy keeps what it cannot fold, clean_to_lower drops it and
// records source distances in steps. Of the converters, from_utf8 takes its decoding from the
// library's zeptool_UTF8toUC and judges the result with well_formed.
inline const Byte *bytes(const char *s) { return reinterpret_cast<const Byte *>(s); }
inline bool is_cont(Byte c) { return (c & 0xC0) == 0x80; }
inline bool is_two_byte_lead(Byte c) { return (c & 0xE0) == 0xC0; }
inline bool is_upper(Byte c) { return c >= 'A' && c <= 'Z'; }
inline bool is_alnum(Byte c) {
  return (c >= 'a' && c <= 'z') || is_upper(c) || (c >= '0' && c <= '9');
}
inline Byte to_lower(Byte c) { return is_upper(c) ? static_cast<Byte>(c + 0x20) : c; }

inline u32 leading_ones_size(Byte c) {
  if (c < 0x80) return 1;
  // The complement sets the low 24 bits, so __builtin_clz never gets 0, for which it is undefined.
  // A continuation byte gives 1, 0xFF gives 8.
  return static_cast<u32>(__builtin_clz(~(static_cast<u32>(c) << 24)));
}
inline u32 pattern_size(Byte c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}
// Needs *p != 0, since the first byte is passed untested. The rest may be any bytes but NUL, so a
// sequence cut short ends on the terminator.
inline const Byte *skip_leading_ones(const Byte *p) {
  const u32 n = leading_ones_size(*p++);
  for (u32 i = 1; i < n && *p != 0; ++i) ++p;
  return p;
}
inline Byte fold_latin1(Byte lead, Byte next) {
  static const char k_fold[33] = "aaaaaaaceeeeiiii\0nooooo\0\0uuuu\0\0\0";
  const u32 code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
  if (code < 0xC0 || code > 0xFF) return 0;
  // Clearing 0x20 lays E0..FF over C0..DF: C3 89 and C3 A9 both reach index 9, 'e'.
  return static_cast<Byte>(k_fold[(code & ~0x20u) - 0xC0]);
}

inline u32 len(const char *s) {
  if (s == nullptr) return 0;
  u32 count = 0;
  for (const Byte *p = bytes(s); *p != 0; p = skip_leading_ones(p)) ++count;
  return count;
}

inline u32 len_n(const char *s, u32 n) {
  if (s == nullptr || n == 0) return 0;
  u32 count = 0, budget = n;
  for (const Byte *p = bytes(s); *p != 0; p = skip_leading_ones(p)) {
    ++count;
    const u32 size = leading_ones_size(*p);
    // A character counts if it begins within the budget: "a\xC3\xA9" with n = 2 gives 2. Testing
    // before subtracting keeps the unsigned budget from wrapping.
    if (budget <= size) break;
    budget -= size;
  }
  return count;
}

inline u32 size(const char *s, u32 count) {
  if (s == nullptr) return 0;
  const Byte *p = bytes(s);
  for (; count != 0 && *p != 0; --count) p = skip_leading_ones(p);
  return static_cast<u32>(p - bytes(s));
}

// The caller must ensure that each of the n steps starts inside the text.
inline u32 skip(const char *s, u32 n) {
  u32 off = 0;
  for (; n != 0; --n) off += pattern_size(bytes(s)[off]);
  return off;
}

inline void to_lower_copy(char *dst, const char *src, Word size) {
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = bytes(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  while (*p != 0 && out < limit) {
    const Byte c = *p;
    if (c < 0x80) {
      dst[out++] = static_cast<char>(to_lower(c));
      ++p;
      continue;
    }
    if (is_two_byte_lead(c)) {
      // Without this stop, C3 before the NUL would fold to 'a' and p would jump over the
      // terminator.
      if (p[1] == 0) break;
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

// steps needs size + 1 entries. Each holds the source bytes used since the previous output, its
// own included: "a, b" gives 1, 3, 0, 0.
inline void clean_to_lower(char *dst, const char *src, Word *steps, Word size) {
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = bytes(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  size_t since = 0;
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
      // Tested before put, so a step that 16 bits cannot hold is never stored cut down.
      if (since > max_step) break;
      if (is_alnum(c)) put(to_lower(c));
      continue;
    }
    if (is_two_byte_lead(c)) {
      if (p[1] == 0) {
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
    // Drops the whole run of bytes from 0x80 up, even a foldable letter inside it.
    do {
      ++p;
      ++since;
    } while (*p >= 0x80);
  }
  dst[out] = 0;
  if (steps != nullptr) {
    steps[out] = static_cast<Word>(since <= max_step ? since : 0);
    steps[out + 1] = 0;
  }
}

// ---- code pages (the buffer never refuses to grow here)

inline constexpr Word k_cp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

inline bool well_formed(u32 code, size_t n) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  // Only the shortest form passes: C0 AF decodes to 0x2F but took 2 bytes. A failed decode leaves
  // the cursor in place, so n is 0 and fails too.
  return n == (code < 0x80 ? 1u : code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u);
}
inline bool within(size_t done, int len) { return len <= 0 || done < static_cast<size_t>(len); }

// The limit tested first: no byte past len units is read.
inline std::string from_utf8(const char *s, int len, bool crlf, bool cp1252) {
  std::string out;
  if (s == nullptr) return out;
  const Byte *p = bytes(s);
  Byte prev = 0;
  for (size_t done = 0; within(done, len) && *p != 0; ++done) {
    const Byte c = *p;
    if (c < 0x80) {
      if (c == '\n' && crlf && prev != '\r') out += '\r';
      out += static_cast<char>(c);
      prev = c;
      ++p;
      continue;
    }
    const char *cursor = reinterpret_cast<const char *>(p);
    const u32 code = zeptool_UTF8toUC(&cursor);
    const Byte *next = bytes(cursor);
    if (!well_formed(code, static_cast<size_t>(next - p))) break;
    Byte b = '_';
    if (code <= 0xFF) {
      b = static_cast<Byte>(code);
    } else if (cp1252) {
      // Codes here are above 0xFF, so the table's 0 entries cannot match.
      for (int i = 0; i < 32; ++i)
        if (k_cp1252[i] == code) b = static_cast<Byte>(0x80 + i);
    }
    out += static_cast<char>(b);
    p = next;
  }
  return out;
}

inline std::string to_utf8(const char *s, int len, bool cp1252) {
  std::string out;
  if (s == nullptr) return out;
  const Byte *p = bytes(s);
  for (size_t done = 0; within(done, len) && *p != 0; ++done, ++p) {
    const Byte c = *p;
    if (c < 0x80) {
      // A dropped '\r' still uses up one unit of len.
      if (c != '\r' || p[1] != '\n') out += static_cast<char>(c);
      continue;
    }
    // 0 marks a byte with no mapping, which becomes '_'; without cp1252 that is all of 80..9F.
    const Word code = c >= 0xA0 ? c : cp1252 ? k_cp1252[c - 0x80] : 0;
    if (code == 0) {
      out += '_';
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace zep::test::reference
