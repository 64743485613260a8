// SPDX-License-Identifier: MIT
// fuzz_rfc1123.cpp: the RFC 1123 reader on any text, in whatever zone TZ
// names. Its result is one of the codes it names; a date it accepts is
// Greenwich time, so writing it again gives back the text's fields when
// they name a real date, and reading that text gives the same time. Fields
// are range-checked, not the date: day 0, 31 February or second 60 move the
// time to another date, which may lie in 1899 or 2038, outside the years
// the reader takes, and such a time is not read back.
#include <stdlib.h>
#include <strings.h>
#include <time.h>

#include "support.h"
#include "zeptool.h"

namespace {

int two_digits(const char *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Whether the accepted text names a date and time that exist as written.
bool real_date(const char *text) {
  const int day = two_digits(text + 5), second = two_digits(text + 23);
  const int year = two_digits(text + 12) * 100 + two_digits(text + 14);
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 0;
  while (month < 12 && strncasecmp(text + 8, months + 3 * month, 3) != 0) ++month;
  return day >= 1 && day <= zeptool_GetMonthDays(Byte(month + 1), Word(year)) && second <= 59;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const zep::fuzz::Text text(data, size);
  time_t t = 12345;
  const int rc = zeptool_GetFromRFC1123Date(text.str(), &t);
  if (rc < -1 || rc > 7) zep::fuzz::fail("code %d", rc);
  if (rc >= 1 && t != 0) zep::fuzz::fail("code %d stored %lld, not 0", rc, (long long)t);
  if (zeptool_GetFromRFC1123Date(text.str(), nullptr) != -1) zep::fuzz::fail("null time accepted");
  if (rc == 0) {
    const char *again = zeptool_GetRFC1123Date(&t);
    if (again == nullptr) zep::fuzz::fail("accepted time %lld cannot be written", (long long)t);
    const zep::fuzz::Text copy(again, strlen(again));
    if (real_date(text.str())) {
      // Day, month, year and time of day as the text has them.
      for (const int at : {5, 6, 12, 13, 14, 15, 17, 18, 20, 21, 23, 24})
        if (copy.str()[at] != text.str()[at])
          zep::fuzz::fail("\"%.25s\" is written back as \"%s\"", text.str(), copy.str());
      if (strncasecmp(copy.str() + 8, text.str() + 8, 3) != 0)
        zep::fuzz::fail("\"%.25s\" is written back as \"%s\"", text.str(), copy.str());
    }
    const int year = atoi(again + 12);
    if (year < 1900 || year > 2037) return 0;
    time_t back = 0;
    const int rc2 = zeptool_GetFromRFC1123Date(copy.str(), &back);
    if (rc2 != 0 || back != t)
      zep::fuzz::fail("\"%s\" reads back as code %d, time %lld, not %lld", copy.str(), rc2,
                      (long long)back, (long long)t);
  }
  return 0;
}
