// SPDX-License-Identifier: MIT
// utf8_reference.h: well-formed UTF-8 as the table of well-formed byte
// sequences of RFC 3629 lists it, byte range by byte range, as the fuzz
// targets' independent view of what the library must accept.
#pragma once

#include "zeptypes.h"

namespace zep::fuzz {

// Bytes of the well-formed character at p (1 to 4), or 0 when none begins
// there. A NUL lies in no continuation range, so no byte past it is read.
inline unsigned well_formed_length(const char *s) {
  const Byte *p = reinterpret_cast<const Byte *>(s);
  auto in = [p](int i, Byte lo, Byte hi) { return p[i] >= lo && p[i] <= hi; };
  const Byte b = p[0];
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const Byte lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const Byte lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The code point of the well-formed character of n bytes at s.
inline u32 well_formed_code(const char *s, unsigned n) {
  const Byte *p = reinterpret_cast<const Byte *>(s);
  static constexpr Byte k_lead_bits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  u32 c = p[0] & k_lead_bits[n];
  for (unsigned i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3Fu);
  return c;
}

}  // namespace zep::fuzz
