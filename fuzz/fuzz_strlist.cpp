// SPDX-License-Identifier: MIT
// fuzz_strlist.cpp: appending strings to a list buffer that is exactly size
// bytes long, at any position: nothing is written outside it, the result is
// 0 or the position after a terminator that the call wrote, and what was
// stored is a prefix of the string.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using zep::fuzz::fail;
  FuzzedDataProvider in(data, size);
  const int list_size = in.ConsumeIntegralInRange<int>(-4, 400);
  char *list = static_cast<char *>(malloc(list_size > 0 ? list_size : 0));
  if (list_size > 0) memset(list, '#', list_size);
  int pos = in.ConsumeIntegralInRange<int>(-3, 420);
  while (in.remaining_bytes() > 0) {
    const std::string s = in.ConsumeRandomLengthString(64);
    const zep::fuzz::Text t(s.data(), s.size());
    const int next = zeptool_AppendStr2StrList(list, t.str(), pos, list_size);
    if (next == 0) {
      if (in.ConsumeBool()) pos = in.ConsumeIntegralInRange<int>(-3, 420);
      continue;
    }
    const size_t stored = strlen(t.str()) < size_t(next - pos) ? strlen(t.str()) : next - pos - 1;
    if (pos < 0 || next <= pos || next > list_size || list[next - 1] != '\0' ||
        memcmp(list + pos, t.str(), stored) != 0 || size_t(next - pos - 1) != stored)
      fail("appending %zu bytes at %d of %d gives %d", strlen(t.str()), pos, list_size, next);
    pos = next;
  }
  free(list);
  return 0;
}
