// SPDX-License-Identifier: MIT
// time_zone.h: sets the process's time zone for one scope and restores the
// previous one (or its absence) afterwards.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace zep::test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char *tz) {
    if (const char *old = getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone &) = delete;
  ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace zep::test
