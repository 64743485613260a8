// SPDX-License-Identifier: MIT
// utf8.hpp: the UTF-8 encoding of a 16-bit code and the well-formedness rule
// of a decoded character, shared by the UTF-8 texts and the code-page
// converters.
#pragma once

#include <stddef.h>

#include "zeptypes.h"

namespace zep::detail {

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
