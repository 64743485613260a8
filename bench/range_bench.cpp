// SPDX-License-Identifier: MIT
// range_bench.cpp: the range searches beside memchr over the same bytes and
// std::find_if with the same test. The range is the hit value and its
// neighbours, which no background element reaches.
#include <type_traits>

#include "bench.h"

namespace {
using namespace zep::bench;

const char *const k_memsearch8r_names[] = {"mem8br_gen", "mem8br_sse"};
const char *const k_memsearch8ri_names[] = {"mem8bri_gen", "mem8bri_sse"};
const char *const k_memsearch16r_names[] = {"mem16br_gen"};
const char *const k_memsearch16ri_names[] = {"mem16bri_gen"};
const char *const k_memsearch32r_names[] = {"mem32br_gen"};
const char *const k_memsearch32ri_names[] = {"mem32bri_gen"};
const char *const k_memsearch64r_names[] = {"mem64br_gen"};
const char *const k_memsearch64ri_names[] = {"mem64bri_gen"};

template <typename T, typename Fn, size_t N>
void range_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                  Fn **slot) {
  using U = std::make_unsigned_t<T>;
  // Constants, so the lambdas read them without capturing them.
  constexpr T hit = static_cast<T>(hit_value<U>());
  // Bytes: 0xA0 .. 0xB0 (signed: -96 .. -80); wider: the hit value -+ 256.
  constexpr U below = sizeof(T) == 1 ? 5 : 256, above = sizeof(T) == 1 ? 11 : 256;
  constexpr T lo = static_cast<T>(static_cast<U>(hit) - below);
  constexpr T hi = static_cast<T>(static_cast<U>(hit) + above);
  add_search_family<T>(
      family, table, names, slot, [](Fn *f, const T *p, u32 n) { return f(p, lo, hi, n); },
      "std::find_if",
      [](const T *p, u32 n) {
        return std::find_if(p, p + n, [](T x) { return lo <= x && x <= hi; });
      },
      hit);
}

const int registered = [] {
  range_family<uint8_t>("memsearch8r", memsearch8r_f, k_memsearch8r_names, &memsearch8r);
  range_family<int8_t>("memsearch8ri", memsearch8ri_f, k_memsearch8ri_names, &memsearch8ri);
  range_family<uint16_t>("memsearch16r", memsearch16r_f, k_memsearch16r_names, &memsearch16r);
  range_family<int16_t>("memsearch16ri", memsearch16ri_f, k_memsearch16ri_names, &memsearch16ri);
  range_family<uint32_t>("memsearch32r", memsearch32r_f, k_memsearch32r_names, &memsearch32r);
  range_family<int32_t>("memsearch32ri", memsearch32ri_f, k_memsearch32ri_names, &memsearch32ri);
  range_family<uint64_t>("memsearch64r", memsearch64r_f, k_memsearch64r_names, &memsearch64r);
  range_family<int64_t>("memsearch64ri", memsearch64ri_f, k_memsearch64ri_names, &memsearch64ri);
  return 0;
}();
}  // namespace
