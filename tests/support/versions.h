// SPDX-License-Identifier: MIT
// versions.h: what a table sweep calls. An entry that runs in a version per
// processor is called in every version this processor can run, each
// directly, so that the baseline code is tested natively on a wide machine
// as well as the version its resolver chose; every other entry is called
// as it is. The versions come from the records the library leaves in the
// section zep_versions.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/multiversion.hpp"

namespace zep::test {

// Every record has this layout whatever the entry's type: a name and
// 1 + k_levels function pointers.
using any_entry = void();
using any_versions = zep::detail::entry_versions<any_entry>;
// GCC aligns an object of 32 bytes or more at 32, and one of 64 or more at
// 64: the records lie end to end, as the walk below reads them, only while
// their size is a multiple of their alignment and of that.
static_assert(sizeof(any_versions) % 64 == 0 && sizeof(any_versions) % alignof(any_versions) == 0,
              "records would be padded apart in the section");

}  // namespace zep::test

// The linker's bounds of the section, over every record the program links.
extern "C" {
[[gnu::visibility("hidden")]] extern const zep::test::any_versions __start_zep_versions[];
[[gnu::visibility("hidden")]] extern const zep::test::any_versions __stop_zep_versions[];
}

namespace zep::test {

inline const any_versions *records_begin() { return __start_zep_versions; }
inline const any_versions *records_end() { return __stop_zep_versions; }

// Names as the benchmarks report the version a process runs.
inline const char *level_name(unsigned level) {
  static const char *const names[zep::detail::k_levels] = {"x86-64 baseline", "x86-64-v3",
                                                           "x86-64-v4"};
  return level < zep::detail::k_levels ? names[level] : "unknown level";
}

// The record of the entry a table holds at `entry`, or null.
template <typename Fn>
const any_versions *record_of(Fn *entry) {
  for (const any_versions *r = records_begin(); r != records_end(); ++r)
    if (reinterpret_cast<Fn *>(r->entry) == entry) return r;
  return nullptr;
}

// One implementation to test, and the name a failure reports it by.
template <typename Fn>
struct Implementation {
  Fn *fn;
  std::string name;

  template <typename... A>
  auto operator()(A... a) const {
    return fn(a...);
  }
};

// Whether the entry of record r has a version of its own at level l: one
// that is not the version of the level below (an entry whose wider form does
// not pay holds its x86-64-v3 version at x86-64-v4 too).
inline bool own_version(const any_versions &r, unsigned l) {
  return l == 0 || r.version[l] != r.version[l - 1];
}

// Every implementation behind a table, in table order: "entry 1" for an entry
// without versions, "entry 0 (membyte_gen, x86-64 baseline)" and so on for
// each version of one with them that this processor runs, lowest level
// first, each once.
// With ZEP_TEST_VERSIONS=resolved in the environment, every entry is only the
// version its resolver chose, as the table holds it: for runs under a tool
// that makes each call costly (valgrind), where the versions not chosen are
// left to the native and sanitizer runs.
inline bool resolved_versions_only() {
  const char *v = getenv("ZEP_TEST_VERSIONS");
  return v != nullptr && strcmp(v, "resolved") == 0;
}

template <typename Fn, size_t N>
std::vector<Implementation<Fn>> implementations(Fn *const (&table)[N]) {
  const unsigned level = zep::detail::processor_level_now();
  std::vector<Implementation<Fn>> out;
  for (size_t i = 0; i < N; ++i) {
    const std::string entry = "entry " + std::to_string(i);
    const any_versions *r = record_of(table[i]);
    if (r == nullptr || resolved_versions_only()) {
      out.push_back({table[i], entry});
      continue;
    }
    for (unsigned l = 0; l <= level; ++l)
      if (own_version(*r, l))
        out.push_back({reinterpret_cast<Fn *>(r->version[l]),
                       entry + " (" + r->name + ", " + level_name(l) + ")"});
  }
  return out;
}

// Every version this processor can run of the entry recorded as `name`, for
// entries that sit behind a public function rather than in a table (the
// toolkit's), lowest level first: "b64_decode (x86-64 baseline)" and so on.
// Empty when no entry has that name. With ZEP_TEST_VERSIONS=resolved, only
// the version the resolver chose.
template <typename Fn>
std::vector<Implementation<Fn>> versions_named(const char *name) {
  const unsigned level = zep::detail::processor_level_now();
  std::vector<Implementation<Fn>> out;
  for (const any_versions *r = records_begin(); r != records_end(); ++r) {
    if (strcmp(r->name, name) != 0) continue;
    if (resolved_versions_only()) {
      out.push_back({reinterpret_cast<Fn *>(r->entry), std::string(name) + " (resolved)"});
      continue;
    }
    for (unsigned l = 0; l <= level; ++l)
      out.push_back(
          {reinterpret_cast<Fn *>(r->version[l]), std::string(name) + " (" + level_name(l) + ")"});
  }
  return out;
}

}  // namespace zep::test
