// SPDX-License-Identifier: MIT
// utf8.hpp: the UTF-8 encoding of a 16-bit code, shared by the UTF-8 texts and
// the code-page converters.
#pragma once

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

}  // namespace zep::detail
