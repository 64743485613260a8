// SPDX-License-Identifier: MIT
// bitfield.cpp: the bit-field searches bitmapsearch8 .. bitmapsearch64 (field
// equal to a value), their range kind (bitmapsearch8r ..) and their `s` kind
// (bitmapsearch8s ..: the field cut out of the value, searched as a whole
// element), with their tables, slots and first-entry selectors.
#include "common/multiversion.hpp"
#include "dispatch.hpp"
#include "portable.hpp"
#include "scan.hpp"

namespace {
using namespace zep::detail;

// ---- plain and range kinds -----------------------------------------------------

// The field mask and the bounds of a range search placed in it.
template <typename T>
struct placed_bounds {
  T m, l, h;
  placed_bounds(T lo, T hi, Byte offset, Byte width)
      : m(field_mask<T>(offset, width)),
        l(field_place(lo, offset, m)),
        h(field_place(hi, offset, m)) {}
  bool empty() const { return h < l; }  // an empty range matches nothing
};

// Whether the field mask m reaches the element's top bit.
template <typename T>
bool reaches_top(T m) {
  return ((m >> (8 * sizeof(T) - 1)) & 1) != 0;
}

// The x86-64-v3 and x86-64-v4 versions: the wide scan over blocks ANDed with
// the field mask, compared with the placed value or tested against the
// placed bounds; the portable search, with the caller's own arguments, for
// what it leaves to a scalar routine.
ZEP_BEGIN_X86_64_V3
namespace on_v3 {
namespace target = x86_64_v3;
using target::k_step, target::k_width;
#include "field_scan.hpp"
}  // namespace on_v3
ZEP_END_X86_64_V3

ZEP_BEGIN_X86_64_V4
namespace on_v4 {
namespace target = x86_64_v4;
using target::k_step, target::k_width;
#include "field_scan.hpp"
}  // namespace on_v4
ZEP_END_X86_64_V4

template <typename T, bool V3, bool V4>
constexpr auto *field_search_version = V4   ? on_v4::field_search_wide<T>
                                       : V3 ? on_v3::field_search_wide<T>
                                            : field_search_gen<T, true, false>;
template <typename T, bool V3, bool V4>
constexpr auto *field_range_version = V4   ? on_v4::field_range_wide<T>
                                      : V3 ? on_v3::field_range_wide<T>
                                           : field_range_gen<T, true, false>;

ZEP_PER_PROCESSOR(t_bitmapsearch8, bitmapsearch8_gen, field_search_version<Byte, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch16, bitmapsearch16_gen, field_search_version<Word, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch32, bitmapsearch32_gen, field_search_version<u32, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch64, bitmapsearch64_gen, field_search_version<u64, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch8r, bitmapsearch8r_gen, field_range_version<Byte, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch16r, bitmapsearch16r_gen, field_range_version<Word, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch32r, bitmapsearch32r_gen, field_range_version<u32, V3, V4>);
ZEP_PER_PROCESSOR(t_bitmapsearch64r, bitmapsearch64r_gen, field_range_version<u64, V3, V4>);

// v in every lane. The 16- and 32-bit vectors are filled through the fill
// slot of their width.
template <typename T>
__m128i lanes_of(T v) {
  if constexpr (sizeof(T) == 1) {
    return broadcast(v);
  } else {
    alignas(16) T block[16 / sizeof(T)];
    fill_through_slot(block, v, 16 / sizeof(T));
    return _mm_load_si128(reinterpret_cast<const __m128i *>(block));
  }
}

// Bytes whose field lies in [l, h] (placed bounds, l <= h), through the
// offset test. A field that reaches the top bit needs no mask: the bits below
// it only widen the range to [l, h + 2^offset - 1], so its blocks cost two
// operations instead of three. Scalar parts go to `scalar`.
template <typename Scalar>
const Byte *byte_field_scan(const Byte *p, u32 n, Byte m, Byte l, Byte h, Scalar scalar) {
  if ((m & 0x80) != 0) {
    const Byte below = static_cast<Byte>((m & -m) - 1);
    return scan_sse<Byte, 32>(
        p, n, [l, h, below] { return byte_offset_range::of(l, static_cast<Byte>(h | below)); },
        scalar);
  }
  return scan_sse<Byte, 32, k_scan_half_step_blocks>(
      p, n,
      [m, l, h] {
        return masked<byte_offset_range>{broadcast(m), byte_offset_range::of(l, h)};
      },
      scalar);
}

// Blocks ANDed with the field mask and compared with the placed value (bytes:
// a one-value range); the short input, head and tail go to the portable
// search with the caller's own arguments.
// Started on a 64-byte boundary, as the value searches are, so that the hot
// loop's place in the code, on which its speed at 32 KiB depends, is fixed.
template <typename T>
[[gnu::aligned(64)]] T *field_search_sse(const T *p, T v, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T m = field_mask<T>(offset, width);
  const T t = field_place(v, offset, m);
  auto scalar = [=](const T *q, u32 k) -> const T * {
    return field_search_gen<T>(q, v, offset, width, k);
  };
  const T *r;
  if constexpr (sizeof(T) == 1)
    r = byte_field_scan(p, n, m, t, t, scalar);
  else
    r = scan_sse<T, 32 / sizeof(T), k_scan_half_step_blocks>(
        p, n,
        [m, t] {
          return masked<equal_lanes<T>>{lanes_of(m), {lanes_of(t)}};
        },
        scalar);
  return const_cast<T *>(r);
}

constexpr t_bitmapsearch8 *bitmapsearch8_sse = field_search_sse<Byte>;
constexpr t_bitmapsearch16 *bitmapsearch16_sse = field_search_sse<Word>;
constexpr t_bitmapsearch32 *bitmapsearch32_sse = field_search_sse<u32>;

Byte *bitmapsearch8r_sse(const Byte *p, Byte lo, Byte hi, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const placed_bounds<Byte> f(lo, hi, offset, width);
  if (f.empty()) return nullptr;
  const Byte *r = byte_field_scan(p, n, f.m, f.l, f.h, [=](const Byte *q, u32 k) -> const Byte * {
    return field_range_gen<Byte>(q, lo, hi, offset, width, k);
  });
  return const_cast<Byte *>(r);
}

// ---- `s` kind ----------------------------------------------------------------

// The field cut out of v (logical shift), searched as a whole element through
// the value-search slot of T's width.
template <typename T, auto &Slot>
T *field_whole_gen(const T *p, T v, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T whole = static_cast<T>((v >> offset) & field_mask<T>(0, width));
  return load_slot(Slot)(p, whole, n);
}

constexpr t_bitmapsearch8s *bitmapsearch8s_gen = field_whole_gen<Byte, memsearch8>;
constexpr t_bitmapsearch16s *bitmapsearch16s_gen = field_whole_gen<Word, memsearch16>;
constexpr t_bitmapsearch32s *bitmapsearch32s_gen = field_whole_gen<u32, memsearch32>;
constexpr t_bitmapsearch64s *bitmapsearch64s_gen = field_whole_gen<u64, memsearch64>;

}  // namespace

extern "C" {

t_bitmapsearch8 *const bitmapsearch8_f[k_bitmapsearch8_NF] = {bitmapsearch8_gen, bitmapsearch8_sse};
t_bitmapsearch16 *const bitmapsearch16_f[k_bitmapsearch16_NF] = {bitmapsearch16_gen,
                                                                 bitmapsearch16_sse};
t_bitmapsearch32 *const bitmapsearch32_f[k_bitmapsearch32_NF] = {bitmapsearch32_gen,
                                                                 bitmapsearch32_sse};
t_bitmapsearch64 *const bitmapsearch64_f[k_bitmapsearch64_NF] = {bitmapsearch64_gen};
t_bitmapsearch8s *const bitmapsearch8s_f[k_bitmapsearch8s_NF] = {bitmapsearch8s_gen};
t_bitmapsearch16s *const bitmapsearch16s_f[k_bitmapsearch16s_NF] = {bitmapsearch16s_gen};
t_bitmapsearch32s *const bitmapsearch32s_f[k_bitmapsearch32s_NF] = {bitmapsearch32s_gen};
t_bitmapsearch64s *const bitmapsearch64s_f[k_bitmapsearch64s_NF] = {bitmapsearch64s_gen};
t_bitmapsearch8r *const bitmapsearch8r_f[k_bitmapsearch8r_NF] = {bitmapsearch8r_gen,
                                                                 bitmapsearch8r_sse};
t_bitmapsearch16r *const bitmapsearch16r_f[k_bitmapsearch16r_NF] = {bitmapsearch16r_gen};
t_bitmapsearch32r *const bitmapsearch32r_f[k_bitmapsearch32r_NF] = {bitmapsearch32r_gen};
t_bitmapsearch64r *const bitmapsearch64r_f[k_bitmapsearch64r_NF] = {bitmapsearch64r_gen};

t_bitmapsearch8 *bitmapsearch8 = Init_bitmapsearch8;
t_bitmapsearch16 *bitmapsearch16 = Init_bitmapsearch16;
t_bitmapsearch32 *bitmapsearch32 = Init_bitmapsearch32;
t_bitmapsearch64 *bitmapsearch64 = Init_bitmapsearch64;
t_bitmapsearch8s *bitmapsearch8s = Init_bitmapsearch8s;
t_bitmapsearch16s *bitmapsearch16s = Init_bitmapsearch16s;
t_bitmapsearch32s *bitmapsearch32s = Init_bitmapsearch32s;
t_bitmapsearch64s *bitmapsearch64s = Init_bitmapsearch64s;
t_bitmapsearch8r *bitmapsearch8r = Init_bitmapsearch8r;
t_bitmapsearch16r *bitmapsearch16r = Init_bitmapsearch16r;
t_bitmapsearch32r *bitmapsearch32r = Init_bitmapsearch32r;
t_bitmapsearch64r *bitmapsearch64r = Init_bitmapsearch64r;

Byte *Init_bitmapsearch8(const Byte *d, Byte v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch8, bitmapsearch8_f>(d, v, o, w, n);
}
Word *Init_bitmapsearch16(const Word *d, Word v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch16, bitmapsearch16_f>(d, v, o, w, n);
}
u32 *Init_bitmapsearch32(const u32 *d, u32 v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch32, bitmapsearch32_f>(d, v, o, w, n);
}
u64 *Init_bitmapsearch64(const u64 *d, u64 v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch64, bitmapsearch64_f>(d, v, o, w, n);
}
Byte *Init_bitmapsearch8s(const Byte *d, Byte v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch8s, bitmapsearch8s_f>(d, v, o, w, n);
}
Word *Init_bitmapsearch16s(const Word *d, Word v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch16s, bitmapsearch16s_f>(d, v, o, w, n);
}
u32 *Init_bitmapsearch32s(const u32 *d, u32 v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch32s, bitmapsearch32s_f>(d, v, o, w, n);
}
u64 *Init_bitmapsearch64s(const u64 *d, u64 v, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch64s, bitmapsearch64s_f>(d, v, o, w, n);
}
Byte *Init_bitmapsearch8r(const Byte *d, Byte lo, Byte hi, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch8r, bitmapsearch8r_f>(d, lo, hi, o, w, n);
}
Word *Init_bitmapsearch16r(const Word *d, Word lo, Word hi, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch16r, bitmapsearch16r_f>(d, lo, hi, o, w, n);
}
u32 *Init_bitmapsearch32r(const u32 *d, u32 lo, u32 hi, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch32r, bitmapsearch32r_f>(d, lo, hi, o, w, n);
}
u64 *Init_bitmapsearch64r(const u64 *d, u64 lo, u64 hi, Byte o, Byte w, u32 n) {
  return select_first_entry<bitmapsearch64r, bitmapsearch64r_f>(d, lo, hi, o, w, n);
}

}  // extern "C"
