// SPDX-License-Identifier: MIT
// fuzz_rfc1123.cpp: the RFC 1123 reader on any text. Its result is one of
// the codes it names; a date it accepts, written again and read back, gives
// the same time (the process runs in UTC so that the reader's local time and
// the writer's GMT agree). Fields are range-checked, not the date: day 0 or
// second 60 may carry an accepted text into 1899 or 2038, outside the years
// the reader takes, and such a time is not read back.
#include <stdlib.h>
#include <time.h>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const zep::fuzz::Text text(data, size);
  time_t t = 12345;
  const int rc = zeptool_GetFromRFC1123Date(text.str(), &t);
  if (rc < -2 || rc > 7) zep::fuzz::fail("code %d", rc);
  if (rc >= 1 && t != 0) zep::fuzz::fail("code %d stored %lld, not 0", rc, (long long)t);
  if (rc == -2 && t != -1) zep::fuzz::fail("code -2 stored %lld, not -1", (long long)t);
  if (zeptool_GetFromRFC1123Date(text.str(), nullptr) != -1) zep::fuzz::fail("null time accepted");
  if (rc == 0) {
    const char *again = zeptool_GetRFC1123Date(&t);
    if (again == nullptr) zep::fuzz::fail("accepted time %lld cannot be written", (long long)t);
    const zep::fuzz::Text copy(again, strlen(again));
    const int year = strlen(again) > 16 ? atoi(again + 12) : 0;
    if (year < 1900 || year > 2037) return 0;
    time_t back = 0;
    const int rc2 = zeptool_GetFromRFC1123Date(copy.str(), &back);
    if (rc2 != 0 || back != t)
      zep::fuzz::fail("\"%s\" reads back as code %d, time %lld, not %lld", copy.str(), rc2,
                      (long long)back, (long long)t);
  }
  return 0;
}
