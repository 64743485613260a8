// SPDX-License-Identifier: MIT
// fuzz_timev.cpp: the time parser on any text, for both value kinds and a
// refused one. A result never exceeds what 23:59:60.9999 packs to.
#include <initializer_list>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const zep::fuzz::Text text(data, size);
  const u32 t2 = zeptool_GetTimeV(text.str(), 2);
  if (t2 > 23u * 1800 + 59 * 30 + 30) zep::fuzz::fail("kind 2 time %u out of range", t2);
  const u32 t5 = zeptool_GetTimeV(text.str(), 5);
  if (t5 > 23u * 36000000 + 59 * 600000 + 60 * 10000 + 9999)
    zep::fuzz::fail("kind 5 time %u out of range", t5);
  if ((t2 == 0) != (t5 == 0) && t5 >= 20000)
    zep::fuzz::fail("kind 2 gives %u, kind 5 gives %u for the same text", t2, t5);
  for (Byte kind : {0, 1, 3, 4, 6, 255})
    if (zeptool_GetTimeV(text.str(), kind) != 0) zep::fuzz::fail("kind %u accepted", kind);
  return 0;
}
