// SPDX-License-Identifier: MIT
// bitfield_bench.cpp: the bit-field searches beside memchr over the same
// bytes and std::find_if with the same test. The field is the W/2 bits from
// bit 4; the hit element's field value (or a range of +-1 around it) occurs
// in no background element. The `s` kind searches the whole hit element
// (offset 0, width W).
#include "bench.h"

namespace {
using namespace zep::bench;

// Builds three kinds of bit-field search benchmark: equality on a field, a range on a field, and
// equality on the whole element. Each family template supplies a lambda that calls one table entry
// and a standard algorithm doing the same test, then leaves registration to add_search_family.
// Names are matched to table entries by position: a differing count fails to compile, but a wrong
// order would only mislabel results.
const char *const k_bitmapsearch8_names[] = {"bitmapsearch8_gen", "bitmapsearch8_sse"};
const char *const k_bitmapsearch16_names[] = {"bitmapsearch16_gen", "bitmapsearch16_sse"};
const char *const k_bitmapsearch32_names[] = {"bitmapsearch32_gen", "bitmapsearch32_sse"};
const char *const k_bitmapsearch64_names[] = {"bitmapsearch64_gen"};
const char *const k_bitmapsearch8s_names[] = {"bitmapsearch8s_gen"};
const char *const k_bitmapsearch16s_names[] = {"bitmapsearch16s_gen"};
const char *const k_bitmapsearch32s_names[] = {"bitmapsearch32s_gen"};
const char *const k_bitmapsearch64s_names[] = {"bitmapsearch64s_gen"};
const char *const k_bitmapsearch8r_names[] = {"bitmapsearch8r_gen", "bitmapsearch8r_sse"};
const char *const k_bitmapsearch16r_names[] = {"bitmapsearch16r_gen"};
const char *const k_bitmapsearch32r_names[] = {"bitmapsearch32r_gen"};
const char *const k_bitmapsearch64r_names[] = {"bitmapsearch64r_gen"};

constexpr Byte k_offset = 4;

// Half the bits of T: 4 for Byte, 8 for Word, 32 for u64.
template <typename T>
constexpr Byte half_width() {
  return static_cast<Byte>(4 * sizeof(T));
}
template <typename T>
constexpr T field_mask() {
  // For Byte this is 0x0F << 4 = 0xF0, which ends exactly at the top bit, so a larger k_offset
  // would push field bits out of a Byte. For Word it is 0x0FF0.
  return static_cast<T>(((T(1) << half_width<T>()) - 1) << k_offset);
}
template <typename T>
constexpr T hit_field() {
  // For Byte, 0xA5 & 0xF0 = 0xA0, giving 0xA; for Word, 0xA5A5 & 0x0FF0 = 0x05A0, giving 0x5A.
  // Background bytes stop at 61 (0x3D), so the lowest four bits of their field are at most 3 and
  // cannot equal 0xA.
  return static_cast<T>((hit_value<T>() & field_mask<T>()) >> k_offset);
}

template <typename T, typename Fn, size_t N>
void plain_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                  Fn **slot) {
  // constexpr lets the lambdas below use v without a capture.
  constexpr T v = hit_field<T>();
  add_search_family<T>(
      family, table, names, slot,
      [](Fn *f, const T *p, u32 n) { return f(p, v, k_offset, half_width<T>(), n); },
      "std::find_if",
      [](const T *p, u32 n) {
        return std::find_if(p, p + n, [](T x) {
          // The wanted value is moved up to the field instead of moving each element down, so the
          // peer does one mask and one compare per element.
          return static_cast<T>(x & field_mask<T>()) == static_cast<T>(v << k_offset);
        });
      },
      hit_value<T>());
}

template <typename T, typename Fn, size_t N>
void range_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                  Fn **slot) {
  // For Byte the range is 9 .. 0xB, still above the 3 that a background byte can reach.
  constexpr T lo = hit_field<T>() - 1, hi = hit_field<T>() + 1;
  add_search_family<T>(
      family, table, names, slot,
      [](Fn *f, const T *p, u32 n) { return f(p, lo, hi, k_offset, half_width<T>(), n); },
      "std::find_if",
      [](const T *p, u32 n) {
        return std::find_if(p, p + n, [](T x) {
          // Moved down to bit 0 because lo and hi are plain field values: 0xA5 gives 0xA and
          // matches, while 0x3D gives 3 and does not.
          const T field = static_cast<T>((x & field_mask<T>()) >> k_offset);
          return lo <= field && field <= hi;
        });
      },
      hit_value<T>());
}

template <typename T, typename Fn, size_t N>
void whole_family(const std::string &family, Fn *const (&table)[N], const char *const (&names)[N],
                  Fn **slot) {
  constexpr T hit = hit_value<T>();
  // Offset 0 and width 8 * sizeof(T) make the field the entire element, so plain std::find
  // performs the same search.
  add_search_family<T>(
      family, table, names, slot,
      [](Fn *f, const T *p, u32 n) { return f(p, hit, 0, 8 * sizeof(T), n); }, "std::find",
      [hit](const T *p, u32 n) { return std::find(p, p + n, hit); }, hit);
}

const int registered = [] {
  // Slots are passed by address because their first call, made during registration, can change the
  // entry they hold.
  plain_family<Byte>("bitmapsearch8", bitmapsearch8_f, k_bitmapsearch8_names, &bitmapsearch8);
  plain_family<Word>("bitmapsearch16", bitmapsearch16_f, k_bitmapsearch16_names, &bitmapsearch16);
  plain_family<u32>("bitmapsearch32", bitmapsearch32_f, k_bitmapsearch32_names, &bitmapsearch32);
  plain_family<u64>("bitmapsearch64", bitmapsearch64_f, k_bitmapsearch64_names, &bitmapsearch64);
  range_family<Byte>("bitmapsearch8r", bitmapsearch8r_f, k_bitmapsearch8r_names, &bitmapsearch8r);
  range_family<Word>("bitmapsearch16r", bitmapsearch16r_f, k_bitmapsearch16r_names,
                     &bitmapsearch16r);
  range_family<u32>("bitmapsearch32r", bitmapsearch32r_f, k_bitmapsearch32r_names,
                    &bitmapsearch32r);
  range_family<u64>("bitmapsearch64r", bitmapsearch64r_f, k_bitmapsearch64r_names,
                    &bitmapsearch64r);
  whole_family<Byte>("bitmapsearch8s", bitmapsearch8s_f, k_bitmapsearch8s_names, &bitmapsearch8s);
  whole_family<Word>("bitmapsearch16s", bitmapsearch16s_f, k_bitmapsearch16s_names,
                     &bitmapsearch16s);
  whole_family<u32>("bitmapsearch32s", bitmapsearch32s_f, k_bitmapsearch32s_names,
                    &bitmapsearch32s);
  whole_family<u64>("bitmapsearch64s", bitmapsearch64s_f, k_bitmapsearch64s_names,
                    &bitmapsearch64s);
  return 0;
}();
}  // namespace
