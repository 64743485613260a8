// SPDX-License-Identifier: MIT
// fuzz_memory.cpp: differential target for the memory primitives. The input
// picks a family, a start offset, a count, the values and the array's
// contents; every entry of the family's table must then give what a plain
// loop gives. Each call runs at three placements: at the end of a heap block
// (AddressSanitizer sees a compiled read past it), directly before and
// directly after an inaccessible page (the string-instruction and assembly
// entries, which the sanitizer cannot see into, fault there).
//
// A new family is one line in k_families below.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>
#include <type_traits>
#include <vector>

#include "support.h"
#include "support/guarded.h"
#include "zepmem.h"

namespace {
using zep::fuzz::fail;
using zep::test::GuardedPages;

// The largest array, in bytes; the selectors' own block is 32 KiB, and the
// scan shapes repeat long before that.
constexpr size_t k_max_bytes = 16384;
constexpr Byte k_canary = 0xA5;

struct Draw {
  unsigned off;  // start offset in bytes, 0 .. 15
  u32 count;     // elements
  u64 v1, v2;    // value, or lower and upper bound
  u32 flags;     // bit 0: plant v1; bits 1, 2: null arguments; bits 8..: where
  std::vector<Byte> content;

  Byte byte_at(size_t k) const { return content.empty() ? 0 : content[k % content.size()]; }
  bool plant() const { return flags & 1; }
  bool null_first() const { return flags & 2; }
  bool null_second() const { return flags & 4; }
  u32 where(u32 n) const { return n == 0 ? 0 : (flags >> 8) % n; }
};

// Writes the drawn contents (and the planted value) into `bytes` bytes at
// data, as elements of T.
template <typename T>
void write_contents(const Draw &d, Byte *data, size_t bytes, T planted) {
  for (size_t k = 0; k < bytes; ++k) data[k] = d.byte_at(k);
  const u32 n = static_cast<u32>(bytes / sizeof(T));
  if (d.plant() && n != 0) memcpy(data + size_t{d.where(n)} * sizeof(T), &planted, sizeof(T));
}

bool all_canary(const Byte *lo, const Byte *hi) {
  for (; lo < hi; ++lo)
    if (*lo != k_canary) return false;
  return true;
}

GuardedPages &guarded() {
  static GuardedPages g(k_max_bytes + 64);
  return g;
}

// Calls f(data, where) with `bytes` bytes of array at each placement, after
// `prepare(data)` wrote them; the accessible bytes just outside the array
// hold k_canary and must still hold it after f. The heap and leading-guard
// placements start d.off bytes into the block (callers pass an offset their
// family's alignment allows); the trailing-guard one ends on the guard.
template <typename Prepare, typename F>
void at_each_placement(const Draw &d, size_t bytes, Prepare prepare, F f) {
  GuardedPages &g = guarded();
  Byte *heap = static_cast<Byte *>(malloc(d.off + bytes));
  if (heap == nullptr) abort();
  struct Place {
    Byte *lo, *data, *hi;
    const char *where;
  } places[] = {
      {heap, heap + d.off, heap + d.off + bytes, "heap block end"},
      {g.begin(), g.begin() + d.off, g.begin() + d.off + bytes + 16, "after a guard page"},
      {g.end() - bytes - 16, g.end() - bytes, g.end(), "before a guard page"},
  };
  for (const Place &p : places) {
    memset(p.lo, k_canary, static_cast<size_t>(p.hi - p.lo));
    prepare(p.data);
    f(p.data, p.where);
    if (!all_canary(p.lo, p.data) || !all_canary(p.data + bytes, p.hi))
      fail("bytes outside the array changed (%s, offset %u, %zu bytes)", p.where, d.off, bytes);
  }
  free(heap);
}

template <typename T>
u32 max_count() {
  return static_cast<u32>(k_max_bytes / sizeof(T));
}

// Index of p in a, or -1 for null, for the messages.
template <typename T>
long index_of(const T *p, const void *a) {
  return p == nullptr ? -1L : static_cast<long>(p - static_cast<const T *>(a));
}

// ---- one checker per kind --------------------------------------------------

// A fill of a count of 0, or at an address that is not a multiple of the
// element size, writes nothing; otherwise exactly the n elements hold v.
template <typename T, auto &Table>
void check_fill(const Draw &d, const char *name) {
  const T v = static_cast<T>(d.v1);
  const u32 n = d.count % (max_count<T>() + 1);
  const size_t bytes = size_t{n} * sizeof(T);
  std::vector<Byte> before(bytes);
  for (unsigned i = 0; i < std::size(Table); ++i)
    at_each_placement(
        d, bytes,
        [&](Byte *data) {
          write_contents<T>(d, data, bytes, T(~v));
          if (bytes != 0) memcpy(before.data(), data, bytes);
        },
        [&](Byte *data, const char *where) {
          const bool writes = n != 0 && reinterpret_cast<uintptr_t>(data) % sizeof(T) == 0;
          Table[i](reinterpret_cast<T *>(data), v, n);
          for (u32 k = 0; k < n; ++k) {
            T got, want = v;
            memcpy(&got, data + size_t{k} * sizeof(T), sizeof(T));
            if (!writes) memcpy(&want, before.data() + size_t{k} * sizeof(T), sizeof(T));
            if (got != want)
              fail("%s entry %u: element %u of %u is %llx, expected %llx (%s, offset %u)", name, i,
                   k, n, static_cast<unsigned long long>(got),
                   static_cast<unsigned long long>(want), where, d.off);
          }
        });
}

// The searches that return their first match: every entry of a table of
// `entries`, called through call(i, array, n), must return the first element
// for which matches(x) holds. `planted` is the element the input may plant.
template <typename T, typename Matches, typename Call>
void check_first_match(const Draw &d, const char *name, unsigned entries, T planted,
                       Matches matches, Call call) {
  const u32 n = d.count % (max_count<T>() + 1);
  const size_t bytes = size_t{n} * sizeof(T);
  Draw aligned = d;
  aligned.off -= d.off % sizeof(T);
  for (unsigned i = 0; i < entries; ++i)
    at_each_placement(
        aligned, bytes, [&](Byte *data) { write_contents<T>(d, data, bytes, planted); },
        [&](Byte *data, const char *where) {
          const T *a = reinterpret_cast<const T *>(data);
          const T *want = nullptr;
          for (u32 k = 0; k < n && want == nullptr; ++k)
            if (matches(a[k])) want = a + k;
          const T *got = call(i, a, n);
          if (got != want)
            fail("%s entry %u: count %u (%s, offset %u): index %ld, expected %ld", name, i, n,
                 where, aligned.off, index_of(got, a), index_of(want, a));
        });
}

template <typename T, auto &Table>
void check_value_search(const Draw &d, const char *name) {
  const T v = static_cast<T>(d.v1);
  check_first_match<T>(
      d, name, std::size(Table), v, [v](T x) { return x == v; },
      [v](unsigned i, const T *a, u32 n) { return Table[i](a, v, n); });
}

// Unsigned or signed as T is.
template <typename T, auto &Table>
void check_range_search(const Draw &d, const char *name) {
  const T lo = static_cast<T>(d.v1), hi = static_cast<T>(d.v2);
  check_first_match<T>(
      d, name, std::size(Table), lo, [lo, hi](T x) { return lo <= x && x <= hi; },
      [lo, hi](unsigned i, const T *a, u32 n) { return Table[i](a, lo, hi, n); });
}

// The field of a bit-field search: mostly valid ones, now and then an
// invalid width or offset (bit 3 of flags: any offset byte at all).
template <typename T>
struct Field {
  static constexpr unsigned W = sizeof(T) * 8;
  Byte offset, width;
  bool valid;
  T mask;  // width low bits shifted to offset
  explicit Field(const Draw &d)
      : offset(static_cast<Byte>(d.flags & 8 ? d.flags >> 16 : ((d.flags >> 16) & 0xFF) % (W + 2))),
        width(static_cast<Byte>((d.flags >> 24) % (W + 2))),
        valid(width >= 1 && unsigned{offset} + width <= W),
        mask(valid ? static_cast<T>((width == 64 ? ~u64{0} : (u64{1} << width) - 1) << offset)
                   : T{0}) {}
  T at_offset(T v) const { return valid ? static_cast<T>((u64{v} << offset) & mask) : T{0}; }
};

// Null data gives null from every entry, whatever the field: call(i) makes
// entry i's call on null data.
template <typename Call>
void expect_null_data_unmatched(const char *name, unsigned entries, Call call) {
  for (unsigned i = 0; i < entries; ++i)
    if (call(i) != nullptr) fail("%s entry %u: a match in null data", name, i);
}

template <typename T, auto &Table>
void check_bitfield(const Draw &d, const char *name) {
  const Field<T> f(d);
  const T v = static_cast<T>(d.v1), target = f.at_offset(v);
  check_first_match<T>(
      d, name, std::size(Table), target,
      [&f, target](T x) { return f.valid && static_cast<T>(x & f.mask) == target; },
      [v, &f](unsigned i, const T *a, u32 n) { return Table[i](a, v, f.offset, f.width, n); });
  expect_null_data_unmatched(name, std::size(Table), [v, &f](unsigned i) {
    return Table[i](nullptr, v, f.offset, f.width, 1);
  });
}

template <typename T, auto &Table>
void check_bitfield_range(const Draw &d, const char *name) {
  const Field<T> f(d);
  const T lo = static_cast<T>(d.v1), hi = static_cast<T>(d.v2);
  const T l = f.at_offset(lo), h = f.at_offset(hi);
  check_first_match<T>(
      d, name, std::size(Table), l,
      [&f, l, h](T x) {
        const T y = static_cast<T>(x & f.mask);
        return f.valid && l <= y && y <= h;
      },
      [lo, hi, &f](unsigned i, const T *a, u32 n) {
        return Table[i](a, lo, hi, f.offset, f.width, n);
      });
  expect_null_data_unmatched(name, std::size(Table), [lo, hi, &f](unsigned i) {
    return Table[i](nullptr, lo, hi, f.offset, f.width, 1);
  });
}

// The field cut out of the value, searched for as a whole element.
template <typename T, auto &Table>
void check_bitfield_whole(const Draw &d, const char *name) {
  const Field<T> f(d);
  const T v = static_cast<T>(d.v1);
  const T want =
      f.valid
          ? static_cast<T>(static_cast<T>(u64{v} >> f.offset) & static_cast<T>(f.mask >> f.offset))
          : T{0};
  check_first_match<T>(
      d, name, std::size(Table), want, [&f, want](T x) { return f.valid && x == want; },
      [v, &f](unsigned i, const T *a, u32 n) { return Table[i](a, v, f.offset, f.width, n); });
  expect_null_data_unmatched(name, std::size(Table), [v, &f](unsigned i) {
    return Table[i](nullptr, v, f.offset, f.width, 1);
  });
}

template <auto &Table>
void check_positions(const Draw &d, const char *name) {
  const Byte v = static_cast<Byte>(d.v1);
  const u32 n = d.count % (max_count<Byte>() + 1);
  u32 *pos = static_cast<u32 *>(malloc(size_t{n} * sizeof(u32)));
  if (pos == nullptr && n != 0) abort();
  for (unsigned i = 0; i < std::size(Table); ++i)
    at_each_placement(
        d, n, [&](Byte *data) { write_contents<Byte>(d, data, n, v); },
        [&](Byte *data, const char *where) {
          for (u32 k = 0; k < n; ++k) pos[k] = 0xFFFFFFFFu;
          u32 *const p = d.null_first() ? nullptr : pos;
          const Byte *const a = d.null_second() ? nullptr : data;
          const u32 got = Table[i](p, a, v, n);
          u32 want = 0;
          if (p != nullptr && a != nullptr)
            for (u32 k = 0; k < n; ++k)
              if (a[k] == v) {
                if (pos[want] != k)
                  fail("%s entry %u: position %u is %u, expected %u (%s, count %u)", name, i, want,
                       pos[want], k, where, n);
                ++want;
              }
          if (got != want)
            fail("%s entry %u: %u matches, expected %u (%s, count %u)", name, i, got, want, where,
                 n);
          for (u32 k = want; k < n; ++k)
            if (pos[k] != 0xFFFFFFFFu)
              fail("%s entry %u: position entry %u beyond the result written (%s)", name, i, k,
                   where);
        });
  free(pos);
}

// The array holds count elements and then the 0 that ends it, the last
// element of the placement.
template <typename T, auto &Table>
void check_length(const Draw &d, const char *name) {
  const u32 n = d.count % max_count<T>();
  const size_t bytes = (size_t{n} + 1) * sizeof(T);
  Draw aligned = d;
  aligned.off -= d.off % sizeof(T);
  for (unsigned i = 0; i < std::size(Table); ++i)
    at_each_placement(
        aligned, bytes,
        [&](Byte *data) {
          write_contents<T>(d, data, bytes, T{0});
          memset(data + bytes - sizeof(T), 0, sizeof(T));
        },
        [&](Byte *data, const char *where) {
          const T *a = reinterpret_cast<const T *>(data);
          u32 want = 0;
          while (a[want] != 0) ++want;
          const u32 got = Table[i](a);
          if (got != want)
            fail("%s entry %u: length %u, expected %u (%s)", name, i, got, want, where);
        });
}

// The needle is the first (flags mod 17) content bytes, zero-terminated at
// the end of a block of its own; the haystack is the array. Run once over
// every entry of the byte search, which it scans through.
template <auto &Table>
void check_substring(const Draw &d, const char *name) {
  const u32 n = d.count % (max_count<Byte>() + 1);
  const size_t len = d.flags % 17;
  char *needle = static_cast<char *>(malloc(len + 1));
  if (needle == nullptr) abort();
  for (size_t k = 0; k < len; ++k) needle[k] = static_cast<char>(d.byte_at(k + 1));
  needle[len] = '\0';
  const size_t l = strlen(needle);
  t_memsearch8 *const saved = memsearch8;
  for (unsigned j = 0; j < k_memsearch8_NF; ++j) {
    memsearch8 = memsearch8_f[j];
    for (unsigned i = 0; i < std::size(Table); ++i)
      at_each_placement(
          d, n,
          [&](Byte *data) {
            for (size_t k = 0; k < n; ++k) data[k] = d.byte_at(k);
            const u32 at = d.where(n);
            if (d.plant() && at + l <= n) memcpy(data + at, needle, l);
          },
          [&](Byte *data, const char *where) {
            const char *hay = d.null_first() ? nullptr : reinterpret_cast<const char *>(data);
            const char *ndl = d.null_second() ? nullptr : needle;
            const char *want = nullptr;
            if (hay != nullptr && ndl != nullptr && n != 0)
              for (size_t p = 0; p + l <= n && want == nullptr; ++p)
                if (memcmp(hay + p, ndl, l) == 0) want = hay + p;
            const char *got = Table[i](hay, ndl, n);
            if (got != want)
              fail(
                  "%s entry %u over memsearch8 entry %u: needle of %zu, bound %u (%s): %ld, "
                  "expected %ld",
                  name, i, j, l, n, where, index_of(got, hay), index_of(want, hay));
          });
  }
  memsearch8 = saved;
  free(needle);
}

// Words at any byte offset: no entry may read beyond the count words, and
// all agree with a plain sum.
template <auto &Table>
void check_checksum(const Draw &d, const char *name) {
  const u32 n = d.count % (max_count<u32>() + 1);
  const u32 start = static_cast<u32>(d.v2);
  const size_t bytes = size_t{n} * 4;
  for (unsigned i = 0; i < std::size(Table); ++i)
    at_each_placement(
        d, bytes, [&](Byte *data) { write_contents<u32>(d, data, bytes, u32(d.v1)); },
        [&](Byte *data, const char *where) {
          const void *p = d.null_first() ? nullptr : data;
          u32 want = 0;
          if (n != 0 && p != nullptr) {
            want = start;
            for (u32 k = 0; k < n; ++k) {
              u32 w;
              memcpy(&w, data + size_t{k} * 4, 4);
              want += w;
            }
          }
          const u32 got = Table[i](p, n, start);
          if (got != want)
            fail("%s entry %u: %08x, expected %08x (%s, offset %u, %u words)", name, i, got, want,
                 where, d.off, n);
        });
}

struct Family {
  const char *name;
  void (*check)(const Draw &, const char *);
};

constexpr Family k_families[] = {
    {"memset8", check_fill<Byte, memset8_f>},
    {"memset16", check_fill<Word, memset16_f>},
    {"memset32", check_fill<u32, memset32_f>},
    {"memset64", check_fill<u64, memset64_f>},
    {"memsearch8", check_value_search<Byte, memsearch8_f>},
    {"memsearch16", check_value_search<Word, memsearch16_f>},
    {"memsearch32", check_value_search<u32, memsearch32_f>},
    {"memsearch64", check_value_search<u64, memsearch64_f>},
    {"memsearch8a", check_positions<memsearch8a_f>},
    {"memlen8", check_length<Byte, memlen8_f>},
    {"memlen16", check_length<Word, memlen16_f>},
    {"memlen32", check_length<u32, memlen32_f>},
    {"memlen64", check_length<u64, memlen64_f>},
    {"StrnStr", check_substring<StrnStr_f>},
    {"ChkSum32", check_checksum<ChkSum32_f>},
    {"memsearch8r", check_range_search<Byte, memsearch8r_f>},
    {"memsearch16r", check_range_search<Word, memsearch16r_f>},
    {"memsearch32r", check_range_search<u32, memsearch32r_f>},
    {"memsearch64r", check_range_search<u64, memsearch64r_f>},
    {"memsearch8ri", check_range_search<int8_t, memsearch8ri_f>},
    {"memsearch16ri", check_range_search<int16_t, memsearch16ri_f>},
    {"memsearch32ri", check_range_search<int32_t, memsearch32ri_f>},
    {"memsearch64ri", check_range_search<int64_t, memsearch64ri_f>},
    {"bitmapsearch8", check_bitfield<Byte, bitmapsearch8_f>},
    {"bitmapsearch16", check_bitfield<Word, bitmapsearch16_f>},
    {"bitmapsearch32", check_bitfield<u32, bitmapsearch32_f>},
    {"bitmapsearch64", check_bitfield<u64, bitmapsearch64_f>},
    {"bitmapsearch8s", check_bitfield_whole<Byte, bitmapsearch8s_f>},
    {"bitmapsearch16s", check_bitfield_whole<Word, bitmapsearch16s_f>},
    {"bitmapsearch32s", check_bitfield_whole<u32, bitmapsearch32s_f>},
    {"bitmapsearch64s", check_bitfield_whole<u64, bitmapsearch64s_f>},
    {"bitmapsearch8r", check_bitfield_range<Byte, bitmapsearch8r_f>},
    {"bitmapsearch16r", check_bitfield_range<Word, bitmapsearch16r_f>},
    {"bitmapsearch32r", check_bitfield_range<u32, bitmapsearch32r_f>},
    {"bitmapsearch64r", check_bitfield_range<u64, bitmapsearch64r_f>},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Family &f = k_families[in.ConsumeIntegralInRange<size_t>(0, std::size(k_families) - 1)];
  Draw d;
  d.off = in.ConsumeIntegralInRange<unsigned>(0, 15);
  d.count = in.ConsumeIntegral<uint16_t>();
  d.v1 = in.ConsumeIntegral<u64>();
  d.v2 = in.ConsumeIntegral<u64>();
  d.flags = in.ConsumeIntegral<u32>();
  // Short arrays hold most of the shapes (scalar paths, heads and tails).
  if (d.flags & 0x80) d.count %= 300;
  d.content = in.ConsumeRemainingBytes<Byte>();
  f.check(d, f.name);
  return 0;
}
