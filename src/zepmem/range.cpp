// SPDX-License-Identifier: MIT
// range.cpp: the range searches memsearch8r .. memsearch64r (unsigned) and
// memsearch8ri .. memsearch64ri (signed), with their tables, slots and timing
// selectors.
#include <stdint.h>

#include "common/multiversion.hpp"
#include "dispatch.hpp"
#include "portable.hpp"
#include "scan.hpp"

namespace {
using namespace zep::detail;

// The x86-64-v3 and x86-64-v4 versions: the wide scan over the offset test
// at the version's width (shapes.hpp); 64-bit elements too take the offset
// test there.
// The baseline versions are the portable loop for bytes and the block shape
// for wider elements.
template <typename T, bool V3, bool V4>
consteval auto *range_of() {
  if constexpr (V4)
    return x86_64_v4::range_at_width<T>;
  else if constexpr (V3)
    return x86_64_v3::range_at_width<T>;
  else if constexpr (sizeof(T) == 1)
    return range_gen<T>;
  else
    return range_blocks<T, false>;
}
template <typename T, bool V3, bool V4>
constexpr auto *range_version = range_of<T, V3, V4>();

ZEP_PER_PROCESSOR(t_memsearch8r, mem8br_gen, range_version<uint8_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch16r, mem16br_gen, range_version<uint16_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch32r, mem32br_gen, range_version<uint32_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch64r, mem64br_gen, range_version<uint64_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch8ri, mem8bri_gen, range_version<int8_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch16ri, mem16bri_gen, range_version<int16_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch32ri, mem32bri_gen, range_version<int32_t, V3, V4>);
ZEP_PER_PROCESSOR(t_memsearch64ri, mem64bri_gen, range_version<int64_t, V3, V4>);

// Bytes: short input, head and tail one by one, blocks through the offset
// test, which serves both signednesses once lo <= hi is known.
template <typename T>
T *byte_range_sse(const T *p, T lo, T hi, u32 n) {
  static_assert(sizeof(T) == 1);
  if (hi < lo) return nullptr;  // an empty range matches nothing
  const T *r = scan_sse<T, 32>(
      p, n, [lo, hi] { return byte_offset_range::of(lo, hi); },
      [test = within_span<T, true>{lo, hi}](const T *q, u32 k) {
        return plain_loop{}(q, k, test);
      });
  return const_cast<T *>(r);
}

constexpr t_memsearch8r *mem8br_sse = byte_range_sse<uint8_t>;
constexpr t_memsearch8ri *mem8bri_sse = byte_range_sse<int8_t>;

// Every entry scans the cleared block for the absent range 1 .. 2.
template <typename T>
constexpr auto bench_range = [](auto *entry, void *scratch, auto...) {
  // The count is in elements, so every width covers the same number of bytes. A range containing 0
  // would match at the first element and time almost nothing.
  keep(entry(static_cast<const T *>(scratch), T(1), T(2), k_scratch_bytes / u32(sizeof(T))));
};

}  // namespace

extern "C" {

t_memsearch8r *const memsearch8r_f[k_memsearch8r_NF] = {mem8br_gen, mem8br_sse};
t_memsearch16r *const memsearch16r_f[k_memsearch16r_NF] = {mem16br_gen};
t_memsearch32r *const memsearch32r_f[k_memsearch32r_NF] = {mem32br_gen};
t_memsearch64r *const memsearch64r_f[k_memsearch64r_NF] = {mem64br_gen};
t_memsearch8ri *const memsearch8ri_f[k_memsearch8ri_NF] = {mem8bri_gen, mem8bri_sse};
t_memsearch16ri *const memsearch16ri_f[k_memsearch16ri_NF] = {mem16bri_gen};
t_memsearch32ri *const memsearch32ri_f[k_memsearch32ri_NF] = {mem32bri_gen};
t_memsearch64ri *const memsearch64ri_f[k_memsearch64ri_NF] = {mem64bri_gen};

// A function's address is a constant initialiser, so these pointers are callable even from other
// files' dynamic initialisers.
t_memsearch8r *memsearch8r = Init_memsearch8r;
t_memsearch16r *memsearch16r = Init_memsearch16r;
t_memsearch32r *memsearch32r = Init_memsearch32r;
t_memsearch64r *memsearch64r = Init_memsearch64r;
t_memsearch8ri *memsearch8ri = Init_memsearch8ri;
t_memsearch16ri *memsearch16ri = Init_memsearch16ri;
t_memsearch32ri *memsearch32ri = Init_memsearch32ri;
t_memsearch64ri *memsearch64ri = Init_memsearch64ri;

uint8_t *Init_memsearch8r(const uint8_t *d, uint8_t lo, uint8_t hi, u32 n) {
  return select_by_timing<memsearch8r, memsearch8r_f, bench_range<uint8_t>>(d, lo, hi, n);
}
uint16_t *Init_memsearch16r(const uint16_t *d, uint16_t lo, uint16_t hi, u32 n) {
  return select_by_timing<memsearch16r, memsearch16r_f, bench_range<uint16_t>>(d, lo, hi, n);
}
uint32_t *Init_memsearch32r(const uint32_t *d, uint32_t lo, uint32_t hi, u32 n) {
  return select_by_timing<memsearch32r, memsearch32r_f, bench_range<uint32_t>>(d, lo, hi, n);
}
uint64_t *Init_memsearch64r(const uint64_t *d, uint64_t lo, uint64_t hi, u32 n) {
  return select_by_timing<memsearch64r, memsearch64r_f, bench_range<uint64_t>>(d, lo, hi, n);
}
int8_t *Init_memsearch8ri(const int8_t *d, int8_t lo, int8_t hi, u32 n) {
  return select_by_timing<memsearch8ri, memsearch8ri_f, bench_range<int8_t>>(d, lo, hi, n);
}
int16_t *Init_memsearch16ri(const int16_t *d, int16_t lo, int16_t hi, u32 n) {
  return select_by_timing<memsearch16ri, memsearch16ri_f, bench_range<int16_t>>(d, lo, hi, n);
}
int32_t *Init_memsearch32ri(const int32_t *d, int32_t lo, int32_t hi, u32 n) {
  return select_by_timing<memsearch32ri, memsearch32ri_f, bench_range<int32_t>>(d, lo, hi, n);
}
int64_t *Init_memsearch64ri(const int64_t *d, int64_t lo, int64_t hi, u32 n) {
  return select_by_timing<memsearch64ri, memsearch64ri_f, bench_range<int64_t>>(d, lo, hi, n);
}

}  // extern "C"
