// SPDX-License-Identifier: MIT
// search_bench.cpp: the value searches beside memchr, wmemchr and std::find;
// all positions of a byte beside a memchr loop; the lengths beside strlen,
// wcslen and the standard character traits; StrnStr beside memmem.
#include <wchar.h>

#include <random>
#include <string>

#include "bench.h"

namespace {
using namespace zep::bench;

const char *const k_memsearch8_names[] = {"membyte_gen", "membyte_1", "membyte_2", "membyte_sse"};
const char *const k_memsearch16_names[] = {"memshort_gen", "memshort_1", "memshort_2",
                                           "memshort_sse"};
const char *const k_memsearch32_names[] = {"memint_gen", "memint_1", "memint_2", "memint_sse"};
const char *const k_memsearch64_names[] = {"memlong_gen"};
const char *const k_memsearch8a_names[] = {"memsearch8a_gen", "memsearch8a_sse"};

template <typename T, typename Fn, size_t N>
void value_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                  Fn **slot) {
  constexpr T hit = hit_value<T>();
  add_search_family<T>(
      family, table, names, slot, [](Fn *f, const T *p, u32 n) { return f(p, hit, n); },
      "std::find", [hit](const T *p, u32 n) { return std::find(p, p + n, hit); }, hit);
}

// ---- all positions of a byte -------------------------------------------------

// Offsets of every byte equal to v, the way a user would collect them with
// the C library.
u32 memchr_positions(u32 *pos, const Byte *data, Byte v, u32 n) {
  u32 found = 0;
  const Byte *p = data;
  const Byte *const end = data + n;
  while (p != end) {
    const void *q = memchr(p, v, static_cast<size_t>(end - p));
    if (q == nullptr) break;
    p = static_cast<const Byte *>(q);
    pos[found++] = static_cast<u32>(p - data);
    ++p;
  }
  return found;
}

// Cases "absent", "middle" (one match at n/2) and "1pct" (about one byte in
// a hundred matches, at random places).
template <typename Find>
void add_positions(const std::string &prefix, Find find, const std::string &label = {}) {
  auto run = [find](int percent, bool middle) {
    return [find, percent, middle](benchmark::State &st, size_t bytes) {
      Byte *p = buffer();
      fill_background(p, bytes);
      if (middle) p[bytes / 2] = k_hit_byte;
      std::mt19937 rng(7);
      for (size_t k = 0; k < bytes && percent != 0; ++k)
        if (rng() % 100 < static_cast<unsigned>(percent)) p[k] = k_hit_byte;
      u32 *pos = positions();
      timed(st, [&] { return find(pos, p, k_hit_byte, static_cast<u32>(bytes)); });
      return bytes;
    };
  };
  add(prefix + "/absent", run(0, false), label);
  add(prefix + "/middle", run(0, true), label);
  add(prefix + "/1pct", run(1, false), label);
}

void positions_family() {
  for (size_t i = 0; i < k_memsearch8a_NF; ++i) {
    add_positions(std::string("memsearch8a/") + k_memsearch8a_names[i], memsearch8a_f[i]);
    if (t_memsearch8a *v3 = v3_version_of(memsearch8a_f[i]))
      add_positions(std::string("memsearch8a/") + k_memsearch8a_names[i] + "_v3", v3);
  }
  u32 pos[1];
  const Byte none = 0;
  memsearch8a(pos, &none, 1, 1);
  add_positions(
      "memsearch8a/slot",
      [](u32 *pos, const Byte *d, Byte v, u32 n) { return memsearch8a(pos, d, v, n); },
      choice_label(memsearch8a, memsearch8a_f, k_memsearch8a_names));
  add_positions("memsearch8a/memchr_loop", memchr_positions);
}

// ---- lengths -------------------------------------------------------------------

// The string fills the whole size, its terminating zero included.
template <typename T, typename Len>
void add_length(const std::string &name, Len len) {
  add(name + "/absent", [len](benchmark::State &st, size_t bytes) {
    fill_background(buffer(), bytes);
    T *s = buffer_as<T>();
    s[bytes / sizeof(T) - 1] = 0;
    timed(st, [&] { return len(s); });
    return bytes;
  });
}

// Every length through its table entry and its slot (after the slot's first
// call), beside the C library's length of that width where there is one, a
// plain count where there is not, and memchr for the terminator's first byte
// over the same bytes: the bounded vector search a caller could write.
template <typename T, typename Fn>
void length_family(const std::string &family, Fn *entry, Fn **slot, const std::string &peer_name,
                   size_t (*peer)(const T *)) {
  add_length<T>(family + "/" + family + "_gen", entry);
  if (Fn *v3 = v3_version_of(entry)) add_length<T>(family + "/" + family + "_gen_v3", v3);
  const T empty[1] = {0};
  (*slot)(empty);
  add_length<T>(family + "/slot", [slot](const T *s) { return (*slot)(s); });
  add_length<T>(family + "/" + peer_name, peer);
  add_length<T>(family + "/memchr", [](const T *s) {
    return memchr(s, 0, k_max_bytes);  // the terminator's first byte ends it
  });
}

void length_families() {
  length_family<Byte>("memlen8", memlen8_f[0], &memlen8, "strlen",
                      [](const Byte *s) { return strlen(reinterpret_cast<const char *>(s)); });
  length_family<Word>("memlen16", memlen16_f[0], &memlen16, "char_traits", [](const Word *s) {
    return std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(s));
  });
  length_family<u32>("memlen32", memlen32_f[0], &memlen32, "wcslen",
                     [](const u32 *s) { return wcslen(reinterpret_cast<const wchar_t *>(s)); });
  length_family<u64>("memlen64", memlen64_f[0], &memlen64, "char_traits", [](const u64 *s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  });
}

// ---- bounded substring search ----------------------------------------------------

// English-like text in which the needle's first letter is frequent but the
// needle itself absent, so the search keeps finding and rejecting candidates.
void fill_text(char *p, size_t bytes) {
  static const char k_text[] = "the quick brown fox jumps over the lazy dog; ";
  for (size_t k = 0; k < bytes; ++k) p[k] = k_text[k % (sizeof k_text - 1)];
}
const char k_needle[] = "the lazy cat";

template <typename Find>
void add_substring(const std::string &prefix, Find find) {
  auto run = [find](bool middle) {
    return [find, middle](benchmark::State &st, size_t bytes) {
      char *p = reinterpret_cast<char *>(buffer());
      fill_text(p, bytes);
      const size_t at = bytes / 2;
      if (middle) memcpy(p + at, k_needle, sizeof k_needle - 1);
      timed(st, [&] { return find(p, static_cast<u32>(bytes)); });
      return middle ? at + sizeof k_needle - 1 : bytes;
    };
  };
  add(prefix + "/absent", run(false));
  add(prefix + "/middle", run(true));
}

void substring_family() {
  add_substring("StrnStr/strnstr_gen",
                [](const char *h, u32 n) { return StrnStr_f[0](h, k_needle, n); });
  add_substring("StrnStr/memmem",
                [](const char *h, u32 n) { return memmem(h, n, k_needle, sizeof k_needle - 1); });
}

const int registered = [] {
  value_family<Byte>("memsearch8", memsearch8_f, k_memsearch8_names, &memsearch8);
  value_family<Word>("memsearch16", memsearch16_f, k_memsearch16_names, &memsearch16);
  value_family<u32>("memsearch32", memsearch32_f, k_memsearch32_names, &memsearch32);
  value_family<u64>("memsearch64", memsearch64_f, k_memsearch64_names, &memsearch64);
  add_first_match<u32>(
      "memsearch32/wmemchr",
      [](const u32 *p, u32 n) {
        return wmemchr(reinterpret_cast<const wchar_t *>(p), static_cast<wchar_t>(hit_value<u32>()),
                       n);
      },
      hit_value<u32>());
  positions_family();
  length_families();
  substring_family();
  return 0;
}();
}  // namespace
