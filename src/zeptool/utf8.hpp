// SPDX-License-Identifier: MIT
// utf8.hpp: the UTF-8 encoding of a 16-bit code and the well-formedness rule
// of a decoded character, shared by the UTF-8 texts and the code-page
// converters.
#pragma once

#include <stddef.h>

#include "zeptypes.h"

namespace zep::detail {

constexpr bool is_cont(Byte c) { return (c & 0xC0) == 0x80; }
constexpr bool is_two_byte_lead(Byte c) { return (c & 0xE0) == 0xC0; }

// Size by the leading 1 bits: continuation bytes count 1, 0xF8..0xFF 5 to 8.
inline u32 leading_ones_size(Byte c) {
  if (c < 0x80) return 1;
  return static_cast<u32>(__builtin_clz(~(static_cast<u32>(c) << 24)));
}

// Size by the lead-byte patterns: 1 for ASCII and for every non-lead byte.
// Two-byte leads are tested first, ASCII next: the commonest characters of
// most texts cost one test or two.
constexpr u32 pattern_size(Byte c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if (c < 0x80) return 1;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// The character at p as zeptool_UTF8toUC decodes it, for the converters:
// its code point and its size by the lead-byte patterns, or size 0 where
// none begins (a continuation byte or 0xF8..0xFF
// at p, or a continuation byte missing). The bytes are examined in order, so
// a NUL ends the examination and nothing past it is read.
struct decoded {
  u32 code;
  u32 size;
};
inline decoded decode_utf8(const Byte *p) {
  if (p[0] < 0x80) return {p[0], 1};
  const u32 n = pattern_size(p[0]);
  if (n == 1) return {0, 0};
  u32 code = p[0] & (0x7Fu >> n);
  for (u32 i = 1; i < n; ++i) {
    if (!is_cont(p[i])) return {0, 0};
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  return {code, n};
}

// Past the character at p under the leading-ones rule, stopping at a NUL
// inside it: the character cut short is still one character.
inline const Byte *skip_leading_ones(const Byte *p) {
  const u32 n = leading_ones_size(*p++);
  for (u32 i = 1; i < n && *p != 0; ++i) ++p;
  return p;
}

// Accented Latin-1 letters U+00C0..U+00DF (small letters fold onto them by
// clearing bit 5) and their plain letter; 0: no entry.
inline constexpr char k_fold[33] = "aaaaaaaceeeeiiii\0nooooo\0\0uuuu\0\0\0";

// Plain letter for the two-byte sequence lead, next; 0 when it has none. The
// second byte is not checked to be a continuation byte.
// Both bytes come as u32 (zero-extended): a byte kept on the stack and
// reloaded as a word would stall the load.
inline Byte fold_latin1(u32 lead, u32 next) {
  const u32 code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
  if (code < 0xC0 || code > 0xFF) return 0;
  return static_cast<Byte>(k_fold[(code & ~0x20u) - 0xC0]);
}

// Writes the 1 to 3 bytes of code (surrogates included) to out and returns
// their number; no NUL is written.
inline int encode_utf8_16(Word code, Byte *out) {
  if (code < 0x80) {
    out[0] = static_cast<Byte>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<Byte>(0xC0 | (code >> 6));
    out[1] = static_cast<Byte>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<Byte>(0xE0 | (code >> 12));
  out[1] = static_cast<Byte>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<Byte>(0x80 | (code & 0x3F));
  return 3;
}

// Whether code, decoded from size bytes, is well-formed UTF-8 (RFC 3629): a
// Unicode scalar value (no surrogate, nothing above U+10FFFF) in its
// shortest form. An overlong form is how "/" or a line break slips past a
// byte-wise check, so whatever promises valid or converted text refuses it.
constexpr bool is_well_formed_utf8(u32 code, size_t size) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  const size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  return size == shortest;
}

}  // namespace zep::detail
