// SPDX-License-Identifier: MIT
// field_scan.hpp: the wide versions of the bit-field searches (plain and
// range kinds), written once over the shapes of one processor version.
//
// No include guard: bitfield.cpp includes this file once per version, each
// time inside a namespace of its own between that version's ZEP_BEGIN_..
// and ZEP_END_.., where `target` names the version's namespace of shapes,
// and target::k_width, target::k_step give its vector width and the blocks
// of one step of its scan.
// The scalar routines and the field helpers come from bitfield.cpp.

// Elements whose field lies in [l, h] (placed bounds, l <= h). A field that
// reaches the top bit needs no mask: the bits below it only widen the range
// to [l, h + 2^offset - 1], so its blocks cost an operation less.
template <typename T, typename Scalar>
const T *field_in_range(const T *p, u32 n, T m, T l, T h, Scalar scalar) {
  using range = target::offset_range<T, k_width>;
  if (reaches_top(m)) {
    const T below = static_cast<T>(static_cast<T>(m & static_cast<T>(~m + 1)) - 1);
    return target::scan_wide<T, k_width, k_step>(
        p, n, [l, h, below] { return range::of(l, static_cast<T>(h | below)); }, scalar);
  }
  return target::scan_wide<T, k_width, k_step>(
      p, n,
      [m, l, h] {
        return target::masked<range>{target::simd_of<k_width>::set1(m), range::of(l, h)};
      },
      scalar);
}

template <typename T>
T *field_search_wide(const T *p, T v, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const T m = field_mask<T>(offset, width);
  const T t = field_place(v, offset, m);
  auto scalar = [=](const T *q, u32 k) -> const T * {
    return field_search_gen<T>(q, v, offset, width, k);
  };
  if (reaches_top(m)) return const_cast<T *>(field_in_range(p, n, m, t, t, scalar));
  using equal = target::equal_lanes<T, k_width>;
  const T *r = target::scan_wide<T, k_width, k_step>(
      p, n,
      [m, t] {
        return target::masked<equal>{target::simd_of<k_width>::set1(m), equal::of(t)};
      },
      scalar);
  return const_cast<T *>(r);
}

template <typename T>
T *field_range_wide(const T *p, T lo, T hi, Byte offset, Byte width, u32 n) {
  if (!field_args_ok(p, offset, width, n)) return nullptr;
  const placed_bounds<T> f(lo, hi, offset, width);
  if (f.empty()) return nullptr;
  return const_cast<T *>(field_in_range(p, n, f.m, f.l, f.h, [=](const T *q, u32 k) -> const T * {
    return field_range_gen<T>(q, lo, hi, offset, width, k);
  }));
}
