// SPDX-License-Identifier: MIT
// fuzz_hexrgb.cpp: the hex colour reader on any text: -1, 0 or a colour of
// 24 bits, and exactly the colour six hex digits spell.
#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using zep::fuzz::fail;
  const zep::fuzz::Text text(data, size);
  const int c = zeptool_GetHexRGB(text.str());
  if (c < -1 || c > 0xFFFFFF) fail("colour %d", c);
  const char *s = text.str();
  bool six = strlen(s) == 6;
  int want = 0;
  for (int k = 0; six && k < 6; ++k) {
    const int d = zeptool_GetHexDigit(s[k]);
    six = d >= 0;
    want |= d << (k / 2 * 8 + (k % 2 == 0 ? 4 : 0));
  }
  if (six && c != want) fail("\"%s\" gives %06x, not %06x", s, c, want);
  return 0;
}
