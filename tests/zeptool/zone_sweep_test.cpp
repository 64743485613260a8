// SPDX-License-Identifier: MIT
// Every zone of the system's tzdata, around every transition of its history
// from 1900 to 2037: a composed date is the date's local midnight in
// standard time or its first instant, never the day before and never a
// refusal; an RFC 1123 text reads back as the instant it was written from.
// The transitions come from the TZif files themselves, so the expected
// instants do not depend on mktime.
#include <gtest/gtest.h>
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "time_zone.h"
#include "zeptool.h"

namespace {

namespace chr = std::chrono;
namespace fs = std::filesystem;

const char k_zoneinfo[] = "/usr/share/zoneinfo";

constexpr int64_t k_day = 86400;
constexpr int64_t k_first_1900 = -2208988800;  // 1900-01-01 00:00:00 GMT
constexpr int64_t k_first_2038 = 2145916800;
constexpr int64_t k_days_1900_to_1970 = 25567;

// One stretch of a zone's history: from `start` on the clock runs at
// `utoff` seconds east of Greenwich, flagged as daylight saving or not.
struct Period {
  int64_t start;
  int32_t utoff;
  bool isdst;
};

int64_t big_endian(const unsigned char *p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return bytes == 4 ? int64_t{int32_t(uint32_t(v))} : int64_t(v);
}

// The periods of a TZif file (the 64-bit block of version 2 and later),
// the first from the beginning of time; empty for anything else.
std::vector<Period> read_tzif(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> f{std::istreambuf_iterator<char>(in), {}};
  const auto header = [&f](size_t at, size_t counts[6]) {
    if (f.size() < at + 44 || f[at] != 'T' || f[at + 1] != 'Z' || f[at + 2] != 'i' ||
        f[at + 3] != 'f')
      return false;
    for (int i = 0; i < 6; ++i) counts[i] = size_t(big_endian(&f[at + 20 + 4 * i], 4));
    return true;
  };
  // Counts: isut, isstd, leap, time, type, char.
  size_t c[6];
  if (!header(0, c)) return {};
  size_t at = 44;
  int tsize = 4;
  if (f[4] >= '2') {
    at += c[3] * 5 + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
    if (!header(at, c)) return {};
    at += 44;
    tsize = 8;
  }
  const size_t times = at, indexes = times + c[3] * tsize, types = indexes + c[3];
  if (c[4] == 0 || f.size() < types + c[4] * 6) return {};
  const auto type = [&](size_t i, int64_t start) {
    const unsigned char *t = &f[types + 6 * i];
    return Period{start, int32_t(big_endian(t, 4)), t[4] != 0};
  };
  std::vector<Period> periods{type(0, INT64_MIN)};
  for (size_t i = 0; i < c[3]; ++i) {
    const size_t index = f[indexes + i];
    if (index >= c[4]) return {};
    periods.push_back(type(index, big_endian(&f[times + i * tsize], tsize)));
  }
  return periods;
}

// The period in effect at x.
const Period &at(const std::vector<Period> &periods, int64_t x) {
  const auto p = std::upper_bound(periods.begin(), periods.end(), x,
                                  [](int64_t v, const Period &q) { return v < q.start; });
  return *std::prev(p);
}

// The local date at x as days since 1970-01-01.
int64_t local_day(const std::vector<Period> &periods, int64_t x) {
  const int64_t local = x + at(periods, x).utoff;
  return local / k_day - (local % k_day < 0);
}

// The first instant whose local date is `day` or later: in each period the
// date begins where its clock reads 00:00, or at the period's start when
// the clock is already past that.
int64_t first_instant(const std::vector<Period> &periods, int64_t day) {
  const int64_t midnight = day * k_day;
  int64_t first = INT64_MAX;
  for (size_t i = 0; i < periods.size(); ++i) {
    const int64_t end = i + 1 < periods.size() ? periods[i + 1].start : INT64_MAX;
    const int64_t from = std::max(periods[i].start, midnight - periods[i].utoff);
    if (from < end) first = std::min(first, from);
  }
  return first;
}

// Whether r is the date's 00:00 in standard time: the clock of its period
// when that is standard, else that of the standard period before or after.
bool standard_midnight(const std::vector<Period> &periods, int64_t day, int64_t r) {
  const auto p = std::prev(std::upper_bound(
      periods.begin(), periods.end(), r, [](int64_t v, const Period &q) { return v < q.start; }));
  const auto reads_midnight = [&](const Period &q) { return r == day * k_day - q.utoff; };
  if (!p->isdst) return reads_midnight(*p);
  const auto before = std::find_if(std::make_reverse_iterator(p), periods.rend(),
                                   [](const Period &q) { return !q.isdst; });
  const auto after = std::find_if(p, periods.end(), [](const Period &q) { return !q.isdst; });
  return (before != periods.rend() && reads_midnight(*before)) ||
         (after != periods.end() && reads_midnight(*after));
}

std::string show_day(int64_t day) {
  const chr::year_month_day ymd{chr::sys_days{chr::days{day}}};
  char buf[16];
  snprintf(buf, sizeof buf, "%d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
           unsigned(ymd.day()));
  return buf;
}

// Every zone file under the tzdata directory; aliases (symbolic links) and
// the posix/ and right/ copies are the same zones again.
std::vector<std::string> zone_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(k_zoneinfo, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(k_zoneinfo).string();
    if (it->is_directory() && (rel == "posix" || rel == "right")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && !it->is_symlink()) names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ZoneSweep : public testing::Test {
 protected:
  // Reports the first few faults in full and counts the rest.
  void fault(const std::string &what) {
    if (++faults_ <= 20) ADD_FAILURE() << what;
  }
  int faults_ = 0;
};

TEST_F(ZoneSweep, DatesAndRFC1123AroundEveryTransition) {
  if (!fs::is_directory(k_zoneinfo)) GTEST_SKIP() << "no tzdata in " << k_zoneinfo;
  int zones = 0, dates = 0;
  for (const std::string &name : zone_names()) {
    const std::vector<Period> periods = read_tzif(fs::path(k_zoneinfo) / name);
    if (periods.empty()) continue;  // not a TZif file (tables, lists)
    // The file itself, whatever TZDIR says.
    zep::test::ScopedTimeZone zone((std::string(k_zoneinfo) + "/" + name).c_str());
    ++zones;
    std::vector<int64_t> days;
    for (size_t i = 1; i < periods.size(); ++i) {
      const int64_t t = periods[i].start;
      if (t < k_first_1900 || t >= k_first_2038) continue;
      // The fixture reads the file as the C library does.
      struct tm tm;
      const time_t tt = t;
      if (!localtime_r(&tt, &tm) || tm.tm_gmtoff != periods[i].utoff) {
        fault(name + ": the TZif reader disagrees with localtime_r at " + std::to_string(t));
        continue;
      }
      for (const time_t w : {tt - 1, tt}) {
        const char *text = zeptool_GetRFC1123Date(&w);
        time_t back = 0;
        if (!text || zeptool_GetFromRFC1123Date(text, &back) != 0 || back != w)
          fault(name + ": \"" + (text ? text : "(null)") + "\" reads back as " +
                std::to_string(back) + ", written from " + std::to_string(w));
      }
      const int64_t before = local_day(periods, t - 1), after = local_day(periods, t);
      for (const int64_t d : {before, before + 1, after, after + 1}) days.push_back(d);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    for (const int64_t day : days) {
      const int64_t packed = day + k_days_1900_to_1970;
      if (packed < 1 || packed > 0xFFFF || day * k_day >= k_first_2038) continue;
      ++dates;
      const int64_t first = first_instant(periods, day);
      // The expected instant: on the date, and either its first instant or
      // its 00:00 in standard time; for a date the zone skips, the first
      // instant after it.
      const auto sound = [&](int64_t r) {
        return r == first || (local_day(periods, r) == day && standard_midnight(periods, day, r));
      };
      const std::string where = name + " " + show_day(day) + ": ";
      time_t t = 0;
      const int rc = zeptool_GetDate16b2uDT(Word(packed), &t);
      if (rc != 0 || !sound(t))
        fault(where + "GetDate16b2uDT gives " + std::to_string(rc) + ", " + std::to_string(t) +
              "; the date begins at " + std::to_string(first));
      const chr::year_month_day ymd{chr::sys_days{chr::days{day}}};
      if (int(ymd.year()) < 1970) continue;
      const int64_t composed = zeptool_ComposeDate(
          5, Byte(unsigned(ymd.day())), Byte(unsigned(ymd.month())), Word(int(ymd.year())));
      if (composed != t)
        fault(where + "ComposeDate gives " + std::to_string(composed) + ", GetDate16b2uDT " +
              std::to_string(t));
    }
  }
  EXPECT_EQ(0, faults_) << "faults in " << zones << " zones, " << dates << " dates";
  EXPECT_GT(zones, 300) << "a tzdata of so few zones is no fixture of the world";
}

}  // namespace
