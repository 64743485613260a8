// SPDX-License-Identifier: MIT
// fuzz_getnum.cpp: the cursor readers GetNum, GetNum8 and SkipSpc, repeated
// over any text until the cursor stops: the cursor never leaves the text
// and GetNum8 gives -2 or 0 .. 255.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using zep::fuzz::fail;
  FuzzedDataProvider in(data, size);
  const std::string set = in.ConsumeRandomLengthString(8);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const zep::fuzz::Text skip(set.data(), set.size()), text(rest.data(), rest.size());
  const char *const begin = text.str(), *const end = begin + strlen(begin);
  for (int reader = 0; reader < 3; ++reader) {
    const char *cur = begin;
    for (int steps = 0; steps < 4096; ++steps) {
      const char *before = cur;
      if (reader == 0) {
        zeptool_GetNum(&cur);
      } else if (reader == 1) {
        const int16_t v = zeptool_GetNum8(&cur);
        if (v < -2 || v > 255 || v == -1) fail("GetNum8 gives %d", v);
        if (v == -2 && cur != before) fail("GetNum8 moved the cursor on a number above 255");
      } else {
        zeptool_SkipSpc(&cur, skip.str());
        zeptool_GetNum(&cur);
      }
      if (cur < before || cur > end) fail("reader %d moved the cursor out of the text", reader);
      if (cur == before) {
        if (*cur == '\0') break;
        ++cur;  // step over what stopped the reader and go on
      }
    }
  }
  const char *null_text = nullptr;
  if (zeptool_GetNum(nullptr) != 0 || zeptool_GetNum(&null_text) != 0 ||
      zeptool_GetNum8(nullptr) != -1 || zeptool_GetNum8(&null_text) != -1)
    fail("a null cursor or text read");
  zeptool_SkipSpc(nullptr, skip.str());
  return 0;
}
