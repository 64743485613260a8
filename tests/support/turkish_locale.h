// SPDX-License-Identifier: MIT
// turkish_locale.h: runs a scope under tr_TR.UTF-8, whose case rules differ
// from ASCII (the C library's tolower leaves "I" and toupper leaves "i", as
// their Turkish partners are no single bytes). When the
// system lacks the locale it is made with localedef into a temporary
// directory named by LOCPATH, which needs no root. When that fails too, the
// test is skipped locally and fails in CI (CI set in the environment).
#pragma once

#include <ctype.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <string>

namespace zep::test {

constexpr const char *k_turkish = "tr_TR.UTF-8";

class TurkishLocale {
 public:
  TurkishLocale() {
    const char *old = setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    if (setlocale(LC_ALL, k_turkish)) {
      active_ = true;
      return;
    }
    char dir[] = "/tmp/zep_locale_XXXXXX";
    if (!mkdtemp(dir)) return;
    made_dir_ = dir;
    const std::string command =
        std::string("localedef -i tr_TR -f UTF-8 '") + dir + "/" + k_turkish + "' >/dev/null 2>&1";
    if (system(command.c_str()) != 0) return;
    if (const char *path = getenv("LOCPATH")) saved_path_ = path;
    setenv("LOCPATH", dir, 1);
    active_ = setlocale(LC_ALL, k_turkish) != nullptr;
  }
  ~TurkishLocale() {
    setlocale(LC_ALL, saved_.c_str());
    if (saved_path_)
      setenv("LOCPATH", saved_path_->c_str(), 1);
    else if (made_dir_)
      unsetenv("LOCPATH");
    if (made_dir_) {
      const std::string command = "rm -rf '" + *made_dir_ + "'";
      if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << *made_dir_;
    }
  }
  TurkishLocale(const TurkishLocale &) = delete;
  TurkishLocale &operator=(const TurkishLocale &) = delete;

  bool active() const { return active_; }

 private:
  std::string saved_;
  std::optional<std::string> saved_path_, made_dir_;
  bool active_ = false;
};

// Use at the start of a test body: the rest of it runs under tr_TR.UTF-8.
#define ZEP_UNDER_TURKISH_LOCALE(name)                                                  \
  ::zep::test::TurkishLocale name;                                                      \
  if (!name.active()) {                                                                 \
    if (getenv("CI"))                                                                   \
      FAIL() << "tr_TR.UTF-8 is missing and localedef cannot make it: install locales " \
                "and run localedef -i tr_TR -f UTF-8 tr_TR.UTF-8";                      \
    GTEST_SKIP() << "tr_TR.UTF-8 is missing and localedef cannot make it";              \
  }                                                                                     \
  ASSERT_NE('i', tolower('I')) << "not the Turkish case rules"

}  // namespace zep::test
