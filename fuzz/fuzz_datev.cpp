// SPDX-License-Identifier: MIT
// fuzz_datev.cpp: the date parser on any text, for every order (and one
// beyond) and both value kinds and a refused one. Bounds come from the
// calendar, and a kind-5 date is checked against the process's zone as TZ
// sets it, so the target holds in every zone.
#include <time.h>

#include <chrono>
#include <initializer_list>

#include "support.h"
#include "zeptool.h"

namespace {

namespace chr = std::chrono;

constexpr chr::sys_days k_1900 = chr::year{1900} / 1 / 1;
// Kind 2 counts days from 1900-01-01 up to the end of 2127.
constexpr int64_t k_last_kind2 = (chr::sys_days{chr::year{2127} / 12 / 31} - k_1900).count();
constexpr int64_t k_epoch_kind2 = (chr::sys_days{chr::year{1970} / 1 / 1} - k_1900).count();

// The local date of t as days since 1900-01-01.
int64_t local_day(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm)) zep::fuzz::fail("localtime_r cannot break down %lld", (long long)t);
  const chr::year_month_day ymd{chr::year{tm.tm_year + 1900}, chr::month{unsigned(tm.tm_mon + 1)},
                                chr::day{unsigned(tm.tm_mday)}};
  return (chr::sys_days{ymd} - k_1900).count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const zep::fuzz::Text text(data, size);
  for (Byte order = 0; order <= 4; ++order) {
    const int64_t d2 = zeptool_GetDateV(text.str(), 2, order);
    if (d2 < 0 || d2 > k_last_kind2)
      zep::fuzz::fail("order %u: kind 2 date %lld out of range", order, (long long)d2);
    const int64_t d5 = zeptool_GetDateV(text.str(), 5, order);
    // Every zone's 1970-01-01 begins within a day of Greenwich's.
    if (d5 != 0 && (d5 < -86400 || d5 == -1))
      zep::fuzz::fail("order %u: kind 5 date %lld", order, (long long)d5);
    if (d2 > 0 && d2 < k_epoch_kind2 && d5 != 0)
      zep::fuzz::fail("order %u: kind 5 accepts a year before 1970: %lld", order, (long long)d5);
    if (d2 >= k_epoch_kind2) {
      // The same date as a time_t: on that local date, or (for a date the
      // zone skips) the first instant after it.
      const int64_t day = local_day(d5), before = local_day(d5 - 1);
      if (day != d2 && !(day > d2 && before < d2))
        zep::fuzz::fail("order %u: kind 5 gives %lld on local day %lld, kind 2 day %lld", order,
                        (long long)d5, (long long)day, (long long)d2);
    }
    for (Byte kind : {0, 1, 3, 4, 6, 255})
      if (zeptool_GetDateV(text.str(), kind, order) != 0)
        zep::fuzz::fail("order %u: kind %u accepted", order, kind);
  }
  return 0;
}
