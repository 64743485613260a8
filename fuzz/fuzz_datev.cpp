// SPDX-License-Identifier: MIT
// fuzz_datev.cpp: the date parser on any text, for every order (and one
// beyond) and both value kinds and a refused one.
#include <initializer_list>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const zep::fuzz::Text text(data, size);
  for (Byte order = 0; order <= 4; ++order) {
    const int64_t d2 = zeptool_GetDateV(text.str(), 2, order);
    // Kind 2 counts days from 1900-01-01 up to the end of 2127.
    if (d2 < 0 || d2 > 83220)
      zep::fuzz::fail("order %u: kind 2 date %lld out of range", order, (long long)d2);
    const int64_t d5 = zeptool_GetDateV(text.str(), 5, order);
    if (d5 < -1) zep::fuzz::fail("order %u: kind 5 date %lld", order, (long long)d5);
    for (Byte kind : {0, 1, 3, 4, 6, 255})
      if (zeptool_GetDateV(text.str(), kind, order) != 0)
        zep::fuzz::fail("order %u: kind %u accepted", order, kind);
  }
  return 0;
}
