// SPDX-License-Identifier: MIT
// Bit-field searches: every entry of the plain and range tables against a
// plain loop over random fields on guarded pages, the `s` kind against the
// value search, the invalid fields and each slot's first call.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/search_sweep.h"
#include "support/versions.h"
#include "zepmem.h"

namespace {
using zep::test::implementations;
using zep::test::sweep_search;

struct Field {
  // Both are Byte, which a stream prints as a character, so the messages below write +f.offset and
  // +f.width to get numbers.
  Byte offset, width;
};

// A shift by 64 is undefined for a 64-bit value, so w = 64 returns x whole. A width of 0 gives 0.
u64 low_bits(u64 x, unsigned w) { return w >= 64 ? x : x & ((1ull << w) - 1); }

// Reference extraction for the oracles. The element is widened to u64 without sign, so zeros come
// in from above: 0xB4 with offset 2 and width 3 is 45 after the shift, and its low three bits are
// 5.
template <typename T>
u64 field_of(T x, Field f) {
  return low_bits(u64(x) >> f.offset, f.width);
}

// Random bits at and above position w (none for w = 64).
u64 noise_above(std::mt19937_64 &rng, unsigned w) { return w >= 64 ? 0 : rng() << w; }

// A random element whose field holds fv.
template <typename T>
T with_field(std::mt19937_64 &rng, Field f, u64 fv) {
  // The mask covers the field in place: offset 4 and width 8 give 0xFF0. Every bit outside it
  // stays random, so an entry that compares neighbouring bits too is caught.
  const u64 m = low_bits(~0ull, f.width) << f.offset;
  // fv must fit in f.width bits, since nothing masks it here and a larger value would spill into
  // the bits above the field.
  return static_cast<T>((rng() & ~m) | (fv << f.offset));
}

// Every valid field for 8 and 16 bits; the edges and a random sample for the
// wider elements.
template <typename T>
std::vector<Field> fields_to_test(std::mt19937_64 &rng) {
  constexpr unsigned W = 8 * sizeof(T);
  std::vector<Field> out;
  if (W <= 16) {
    // Gives 36 fields for 8 bits and 136 for 16, ordered by offset and then width. Callers pick
    // fields by index, so this order decides which ones they get.
    for (unsigned o = 0; o < W; ++o)
      for (unsigned w = 1; o + w <= W; ++w) out.push_back({Byte(o), Byte(w)});
    return out;
  }
  // In order: the whole element, its top bit, its bottom bit, its upper half, and a field with
  // three bits left below it and two above (bits 3 to 29 of a u32).
  out = {{0, Byte(W)}, {Byte(W - 1), 1}, {0, 1}, {Byte(W / 2), Byte(W / 2)}, {3, Byte(W - 5)}};
  for (int k = 0; k < 12; ++k) {
    // The width is drawn first, from 1 to W, and the offset then from 0 to W - w, so the field
    // never passes the top of the element. With the five edges above this makes 17 fields.
    const unsigned w = 1 + rng() % W;
    out.push_back({Byte(rng() % (W - w + 1)), Byte(w)});
  }
  return out;
}

// The first field of each width goes through the full sweep, the others
// through the short one.
const zep::test::SweepShape &shape_for(size_t field_index) {
  // Both shapes are built on the first call and live until the program ends, so the returned
  // reference stays valid.
  static const auto full = zep::test::full_sweep();
  static const auto brief = [] {
    auto s = zep::test::short_sweep();
    s.window = 16;  // every alignment once
    return s;
  }();
  return field_index == 0 ? full : brief;
}

// Sweeps every entry over the fields of T, looking for field values in
// [lo, hi]: one random value for the plain kind, a random range (never all
// values) for the range kind. The arguments carry random bits above the
// width, which must be ignored. call(entry, p, n, lo_arg, hi_arg, field)
// makes the entry's call. A given shape serves a middle field only.
template <typename T, typename Fn, size_t N, typename Call>
void sweep_field_table(Fn *const (&table)[N], bool ranges, Call call,
                       const zep::test::SweepShape *only = nullptr) {
  // The seed is fixed by element width and kind, so a failing field and its data come back on the
  // next run.
  std::mt19937_64 rng(sizeof(T) + (ranges ? 100 : 0));
  const auto fields = fields_to_test<T>(rng);
  for (size_t fi = 0; fi < fields.size(); ++fi) {
    // Among the 36 byte fields the middle one is index 18, offset 2 and width 4, which has bits
    // outside it on both sides.
    if (only != nullptr && fi != fields.size() / 2) continue;
    const Field f = fields[fi];
    const u64 top = low_bits(~0ull, f.width);
    u64 lo = low_bits(rng(), f.width), hi = lo;
    if (ranges) {
      hi = low_bits(rng(), f.width);
      if (lo > hi) std::swap(lo, hi);
      // A range over all values would leave nothing for the background to hold. Shrinking it also
      // keeps hi - lo + 1 below from wrapping to 0 for a 64-bit field, which would make the
      // modulus zero. For width 1 the range becomes 0 .. 0.
      if (lo == 0 && hi == top) hi = top - 1;
    }
    const T lo_arg = static_cast<T>(lo | noise_above(rng, f.width));
    const T hi_arg = static_cast<T>(hi | noise_above(rng, f.width));
    auto background = [&](u32) {
      u64 fv = low_bits(rng(), f.width);
      // A value that would match is moved just outside the range: with 3 .. 5 it becomes 2, with 0
      // .. 5 it becomes 6. When lo is 0, hi is below the top value, so hi + 1 still fits the
      // field.
      if (lo <= fv && fv <= hi) fv = lo > 0 ? lo - 1 : hi + 1;
      return with_field<T>(rng, f, fv);
    };
    // For the plain kind lo equals hi, the modulus is 1 and the field is exactly lo.
    const T hit = with_field<T>(rng, f, lo + rng() % (hi - lo + 1));
    // Both bounds are inclusive. A count of 0 makes e equal p + n at once and so gives null.
    auto oracle = [&](const T *p, u32 n) -> const T * {
      const T *e = std::find_if(p, p + n, [&](T x) {
        const u64 v = field_of(x, f);
        return lo <= v && v <= hi;
      });
      return e == p + n ? nullptr : e;
    };
    for (const auto &e : implementations(table)) {
      SCOPED_TRACE(testing::Message()
                   << 8 * sizeof(T) << "-bit " << e.name << ", offset " << +f.offset << " width "
                   << +f.width << ", fields " << lo << " .. " << hi);
      sweep_search<T>([&](const T *p, u32 n) { return call(e.fn, p, n, lo_arg, hi_arg, f); },
                      oracle, background, hit, only != nullptr ? *only : shape_for(fi));
      // A fatal failure ends only the function it occurs in, so it is checked here too, or the
      // remaining entries and fields would still run.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

template <typename T, typename Fn, size_t N>
void sweep_plain_table(Fn *const (&table)[N], const zep::test::SweepShape *only = nullptr) {
  // The plain kind takes one value, so the adapter passes lo_arg and drops the second argument.
  sweep_field_table<T>(
      table, false,
      [](Fn *e, const T *p, u32 n, T v, T, Field f) { return e(p, v, f.offset, f.width, n); },
      only);
}

template <typename T, typename Fn, size_t N>
void sweep_range_table(Fn *const (&table)[N], const zep::test::SweepShape *only = nullptr) {
  sweep_field_table<T>(
      table, true,
      [](Fn *e, const T *p, u32 n, T lo, T hi, Field f) {
        return e(p, lo, hi, f.offset, f.width, n);
      },
      only);
}

TEST(BitFieldSearch, EveryPlainEntryMatchesThePlainLoop) {
  sweep_plain_table<Byte>(bitmapsearch8_f);
  sweep_plain_table<Word>(bitmapsearch16_f);
  sweep_plain_table<u32>(bitmapsearch32_f);
  sweep_plain_table<u64>(bitmapsearch64_f);
}

TEST(BitFieldSearch, EveryRangeEntryMatchesThePlainLoop) {
  sweep_range_table<Byte>(bitmapsearch8r_f);
  sweep_range_table<Word>(bitmapsearch16r_f);
  sweep_range_table<u32>(bitmapsearch32r_f);
  sweep_range_table<u64>(bitmapsearch64r_f);
}

// Passing a shape limits each table to its middle field, which keeps the cost down although every
// block of every count is probed.
TEST(BitFieldSearch, EverySseTableAroundEachStepOfBlocks) {
  const auto s8 = zep::test::step_sweep<Byte>();
  const auto s16 = zep::test::step_sweep<Word>();
  const auto s32 = zep::test::step_sweep<u32>();
  sweep_plain_table<Byte>(bitmapsearch8_f, &s8);
  sweep_plain_table<Word>(bitmapsearch16_f, &s16);
  sweep_plain_table<u32>(bitmapsearch32_f, &s32);
  sweep_range_table<Byte>(bitmapsearch8r_f, &s8);
}

// ---- the `s` kind ------------------------------------------------------------

template <typename T, typename Fn, size_t N, typename Slot>
void sweep_whole_table(Fn *const (&table)[N], Slot *value_search) {
  std::mt19937_64 rng(200 + sizeof(T));
  const auto fields = fields_to_test<T>(rng);
  // Every seventh field is enough here: 6 of the 36 byte fields, 20 of the 136 halfword fields and
  // 3 of the 17 for wider elements.
  for (size_t fi = 0; fi < fields.size(); fi += 7) {
    const Field f = fields[fi];
    const T value = static_cast<T>(rng());
    // This kind extracts the field from the argument only and compares it with whole elements, so
    // the planted element is the bare field value with zeros above it.
    const T whole = static_cast<T>(field_of(value, f));
    auto background = [&](u32 k) {
      // Each background element differs from the wanted one in a single bit, and that bit moves up
      // with k. An entry that leaves any bit out of the comparison therefore finds a false match.
      return static_cast<T>(whole ^ (T(1) << (k % (8 * sizeof(T)))));
    };
    for (const auto &e : implementations(table)) {
      SCOPED_TRACE(testing::Message() << 8 * sizeof(T) << "-bit s " << e.name << ", offset "
                                      << +f.offset << " width " << +f.width);
      sweep_search<T>([&](const T *p, u32 n) { return e(p, value, f.offset, f.width, n); },
                      [&](const T *p, u32 n) { return value_search(p, whole, n); }, background,
                      whole, shape_for(1));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(BitFieldSearch, WholeKindSearchesTheExtractedValue) {
  // Entry 0 of the value search is the oracle, taken from the table directly so that the result
  // does not depend on what the slot holds.
  sweep_whole_table<Byte>(bitmapsearch8s_f, memsearch8_f[0]);
  sweep_whole_table<Word>(bitmapsearch16s_f, memsearch16_f[0]);
  sweep_whole_table<u32>(bitmapsearch32s_f, memsearch32_f[0]);
  sweep_whole_table<u64>(bitmapsearch64s_f, memsearch64_f[0]);
  alignas(16) Byte b[40] = {};
  // Bits 2 to 4 of 0xB4 hold 5, so index 33 is the match. The 0xB4 at index 20 comes earlier and
  // would win if the argument were compared unextracted.
  b[33] = 5;
  b[20] = 0xB4;  // equal to the value, not to its field
  for (const auto &f : implementations(bitmapsearch8s_f))
    EXPECT_EQ(b + 33, f(b, 0xB4, 2, 3, 40)) << f.name;
  // Shifting all ones right by one must bring in a zero and match the last element; a shift that
  // copied the sign would match the first.
  const u64 q[] = {0xFFFFFFFFFFFFFFFFull, 1, 0x7FFFFFFFFFFFFFFFull};
  for (const auto &f : implementations(bitmapsearch64s_f))
    EXPECT_EQ(q + 2, f(q, ~0ull, 1, 63, 3)) << f.name;  // logical shift
}

// ---- edge cases ----------------------------------------------------------------

// Invalid fields, null data and a count of 0 give null from every entry of
// every table, whatever the data holds.
template <typename T, typename Fn, size_t N>
void expect_bad_arguments_rejected(Fn *const (&table)[N]) {
  constexpr unsigned W = 8 * sizeof(T);
  // The searches below look for 0 in this data, so an entry that skipped its argument check would
  // return the first element instead of null.
  alignas(16) T a[64] = {};  // every field of every element is 0
  // Covers an empty field, fields that pass the top by one bit through offset or width, and
  // offsets at or beyond the element width. For {255, 255} the sum 510 would wrap to 254 if kept
  // in a Byte.
  const Field bad[] = {{0, 0}, {1, Byte(W)}, {0, Byte(W + 1)}, {200, 1}, {Byte(W), 1}, {255, 255}};
  for (const auto &e : implementations(table)) {
    SCOPED_TRACE(e.name);
    for (Field f : bad) {
      // The plain and s kinds take five arguments and the range kind six. The test on the
      // signature picks the call that compiles, and the other branch is discarded.
      if constexpr (std::is_invocable_v<Fn, const T *, T, Byte, Byte, u32>)
        EXPECT_EQ(nullptr, e(a, 0, f.offset, f.width, 64)) << +f.offset << " " << +f.width;
      else
        EXPECT_EQ(nullptr, e(a, 0, 0, f.offset, f.width, 64)) << +f.offset << " " << +f.width;
    }
    if constexpr (std::is_invocable_v<Fn, const T *, T, Byte, Byte, u32>) {
      EXPECT_EQ(nullptr, e(nullptr, 0, 0, 1, 64));
      EXPECT_EQ(nullptr, e(a, 0, 0, 1, 0));
      // The control case: the widest valid field on the same data matches at once, which shows
      // that the nulls above come from the bad arguments.
      EXPECT_EQ(a, e(a, 0, 0, Byte(W), 64));
    } else {
      EXPECT_EQ(nullptr, e(nullptr, 0, 0, 0, 1, 64));
      EXPECT_EQ(nullptr, e(a, 0, 0, 0, 1, 0));
      EXPECT_EQ(a, e(a, 0, 0, 0, Byte(W), 64));
    }
  }
}

TEST(BitFieldSearch, InvalidFieldsNullDataAndCountZeroGiveNull) {
  expect_bad_arguments_rejected<Byte>(bitmapsearch8_f);
  expect_bad_arguments_rejected<Word>(bitmapsearch16_f);
  expect_bad_arguments_rejected<u32>(bitmapsearch32_f);
  expect_bad_arguments_rejected<u64>(bitmapsearch64_f);
  expect_bad_arguments_rejected<Byte>(bitmapsearch8s_f);
  expect_bad_arguments_rejected<Word>(bitmapsearch16s_f);
  expect_bad_arguments_rejected<u32>(bitmapsearch32s_f);
  expect_bad_arguments_rejected<u64>(bitmapsearch64s_f);
  expect_bad_arguments_rejected<Byte>(bitmapsearch8r_f);
  expect_bad_arguments_rejected<Word>(bitmapsearch16r_f);
  expect_bad_arguments_rejected<u32>(bitmapsearch32r_f);
  expect_bad_arguments_rejected<u64>(bitmapsearch64r_f);
}

TEST(BitFieldSearch, ByteFieldAboveBitZero) {
  std::vector<Byte> buf(32768, 0x40);  // field (bits 1..7) 32
  // Here the field is 16 >> 1 = 8. The search for 1 must run through all 32768 bytes without a
  // match, and the search for 8 must stop exactly here.
  buf[16384] = 16;
  const auto entries = implementations(bitmapsearch8_f);
  for (const auto &f : entries) {
    EXPECT_EQ(nullptr, f(buf.data(), 1, 1, 7, 32768)) << f.name;
    EXPECT_EQ(&buf[16384], f(buf.data(), 8, 1, 7, 32768)) << f.name;
  }
  alignas(16) Byte b[48];
  std::fill(std::begin(b), std::end(b), Byte(0xFF));
  // The argument 0x88 has its low three bits clear, so it asks for field 0 and its high bits must
  // be ignored. The 0xFF bytes around it hold field 7.
  b[37] = 0xF1;  // bits 1..3 clear
  for (const auto &f : entries) EXPECT_EQ(b + 37, f(b, 0x88, 1, 3, 40)) << f.name;  // in the tail
  // 17 >> 1 is 8 as well, but bit 0, outside the field, is now set and must not matter.
  b[37] = 17;
  for (const auto &f : entries) EXPECT_EQ(b + 37, f(b, 8, 1, 7, 40)) << f.name;
}

TEST(BitFieldSearch, FullWidthAtOffsetZeroIsTheValueSearch) {
  std::mt19937_64 rng(9);
  alignas(16) u32 a[100];
  alignas(16) u64 q[100];
  const auto entries32 = implementations(bitmapsearch32_f);
  const auto entries64 = implementations(bitmapsearch64_f);
  for (int round = 0; round < 50; ++round) {
    // With only eight values 5 turns up often, at varying places, while short counts often hold
    // none; then both searches must give null.
    for (u32 &x : a) x = static_cast<u32>(rng() % 8);
    for (u64 &x : q) x = rng() % 8;
    const u32 n = 1 + rng() % 100;
    for (const auto &f : entries32)
      EXPECT_EQ(memsearch32_f[0](a, 5, n), f(a, 5, 0, 32, n)) << f.name;
    for (const auto &f : entries64)
      EXPECT_EQ(memsearch64_f[0](q, 5, n), f(q, 5, 0, 64, n)) << f.name;
  }
}

TEST(BitFieldSearch, HalfwordRangeIgnoresBitsOutsideTheField) {
  // Bits 4 to 7 hold 6, 4 and 3. In the range 3 .. 5 the second element is the first match
  // although most bits around its field are set, and the third sits on the inclusive lower bound.
  const Word w[] = {0x0060, 0x8F4F, 0x0030};
  for (const auto &f : implementations(bitmapsearch16r_f)) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(w + 1, f(w, 3, 5, 4, 4, 3));
    EXPECT_EQ(w + 2, f(w + 2, 3, 5, 4, 4, 1));
    EXPECT_EQ(nullptr, f(w, 3, 5, 4, 4, 1));  // 0x0060 holds 6
    // Reversed bounds are an empty range and are not swapped: 4 and 3 would both match 3 .. 5.
    EXPECT_EQ(nullptr, f(w, 5, 3, 4, 4, 3));  // lo > hi
  }
  alignas(16) Byte b[64] = {};
  b[50] = 0x35;
  for (const auto &f : implementations(bitmapsearch8r_f)) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(b + 50, f(b, 2, 3, 4, 2, 64));  // bits 4..5 hold 3
    EXPECT_EQ(nullptr, f(b, 3, 2, 4, 2, 64));
  }
}

// ---- selectors -------------------------------------------------------------------

TEST(BitFieldSelectors, FirstCallStoresThePortableEntry) {
  // Earlier tests in the same process may have replaced the selectors, so every slot is set back
  // to make the calls below true first calls.
  bitmapsearch8 = Init_bitmapsearch8;
  bitmapsearch16 = Init_bitmapsearch16;
  bitmapsearch32 = Init_bitmapsearch32;
  bitmapsearch64 = Init_bitmapsearch64;
  bitmapsearch8s = Init_bitmapsearch8s;
  bitmapsearch16s = Init_bitmapsearch16s;
  bitmapsearch32s = Init_bitmapsearch32s;
  bitmapsearch64s = Init_bitmapsearch64s;
  bitmapsearch8r = Init_bitmapsearch8r;
  bitmapsearch16r = Init_bitmapsearch16r;
  bitmapsearch32r = Init_bitmapsearch32r;
  bitmapsearch64r = Init_bitmapsearch64r;
  // Element 6 starts at byte 48, which is Word 24 and u32 12, so all widths expect the same
  // address. Its bytes are all 1, so bits 0, 8, 24 and 56 used below are set.
  alignas(16) u64 q[8] = {0, 0, 0, 0, 0, 0, 0x0101010101010101ull, 0};
  const Byte *b = reinterpret_cast<const Byte *>(q);
  const Word *w = reinterpret_cast<const Word *>(q);
  const u32 *d = reinterpret_cast<const u32 *>(q);
  EXPECT_EQ(b + 48, bitmapsearch8(b, 1, 0, 1, 64));
  EXPECT_EQ(w + 24, bitmapsearch16(w, 1, 0, 1, 32));
  EXPECT_EQ(d + 12, bitmapsearch32(d, 1, 0, 1, 16));
  EXPECT_EQ(q + 6, bitmapsearch64(q, 1, 56, 1, 8));
  // Bit 1 of the argument 2 is the extracted field, so this looks for a whole byte equal to 1.
  EXPECT_EQ(b + 48, bitmapsearch8s(b, 2, 1, 1, 64));
  EXPECT_EQ(w + 24, bitmapsearch16s(w, 0x0101, 0, 16, 32));
  EXPECT_EQ(d + 12, bitmapsearch32s(d, 0x01010101, 0, 32, 16));
  EXPECT_EQ(q + 6, bitmapsearch64s(q, q[6], 0, 64, 8));
  EXPECT_EQ(b + 48, bitmapsearch8r(b, 1, 1, 0, 1, 64));
  EXPECT_EQ(w + 24, bitmapsearch16r(w, 1, 1, 8, 1, 32));
  EXPECT_EQ(d + 12, bitmapsearch32r(d, 1, 1, 24, 1, 16));
  EXPECT_EQ(q + 6, bitmapsearch64r(q, 1, 1, 8, 1, 8));
  // The slots hold entry 0, never the SSE2 entries.
  EXPECT_EQ(bitmapsearch8_f[0], bitmapsearch8);
  // These comparisons must follow the calls, since until its first call a slot still holds its
  // selector.
  EXPECT_EQ(bitmapsearch16_f[0], bitmapsearch16);
  EXPECT_EQ(bitmapsearch32_f[0], bitmapsearch32);
  EXPECT_EQ(bitmapsearch64_f[0], bitmapsearch64);
  EXPECT_EQ(bitmapsearch8s_f[0], bitmapsearch8s);
  EXPECT_EQ(bitmapsearch16s_f[0], bitmapsearch16s);
  EXPECT_EQ(bitmapsearch32s_f[0], bitmapsearch32s);
  EXPECT_EQ(bitmapsearch64s_f[0], bitmapsearch64s);
  EXPECT_EQ(bitmapsearch8r_f[0], bitmapsearch8r);
  EXPECT_EQ(bitmapsearch16r_f[0], bitmapsearch16r);
  EXPECT_EQ(bitmapsearch32r_f[0], bitmapsearch32r);
  EXPECT_EQ(bitmapsearch64r_f[0], bitmapsearch64r);
}

}  // namespace
