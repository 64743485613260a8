// SPDX-License-Identifier: MIT
// report.cpp: the row runners of zepmem_test. Every implementation is called
// from its table, never through a slot; each row prints one fixed-width line.
#include "report.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "zeptool.h"

extern "C" {
Byte RunMode = 0;
FILE *zepreport_out = nullptr;
u64 (*zepreport_clock)(void) = zeptool_GetuT;
}

namespace {

// MAJOR, MINOR and PATCH in the top three bytes, from the build.
constexpr u32 Version = ZEP_VERSION_CODE;
constexpr u32 bSz = 32768;
constexpr Byte ni = 10;           // calls per timed run
constexpr Byte k_max_calls = 20;  // results a checksum run can hold

FILE *out() { return zepreport_out ? zepreport_out : stdout; }

const char k_blank_cell[] = "|                           ";
const char k_na_cell[] = "|            N / A          ";

// Calls f ni times with the same arguments, times the calls and turns the
// last result into an element index.
template <typename F, typename... A>
int16_t timed_search(u32 *time, F *f, const Byte *buf, Byte n_calls, u32 esz, A... args) {
  decltype(f(args...)) r = nullptr;
  const u64 t0 = zepreport_clock();
  for (Byte k = 0; k < n_calls; ++k) r = f(args...);
  const u64 t1 = zepreport_clock();
  *time = static_cast<u32>(t1 - t0);
  if (r == nullptr) return -1;
  return static_cast<int16_t>((reinterpret_cast<const Byte *>(r) - buf) / esz);
}

// The members of u_zepmemFuncs that hold the five kinds of one width: T is
// the unsigned element type, S its signed twin.
template <typename T, typename S, auto Value, auto Range, auto SignedRange, auto Field,
          auto FieldRange>
struct Width {
  using U = T;
  using I = S;
  static constexpr auto value = Value;
  static constexpr auto range = Range;
  static constexpr auto signed_range = SignedRange;
  static constexpr auto field = Field;
  static constexpr auto field_range = FieldRange;
};
using u = u_zepmemFuncs;
using W8 = Width<uint8_t, int8_t, &u::memsearch8, &u::memsearch8r, &u::memsearch8ri,
                 &u::bitmapsearch8, &u::bitmapsearch8r>;
using W16 = Width<uint16_t, int16_t, &u::memsearch16, &u::memsearch16r, &u::memsearch16ri,
                  &u::bitmapsearch16, &u::bitmapsearch16r>;
using W32 = Width<uint32_t, int32_t, &u::memsearch32, &u::memsearch32r, &u::memsearch32ri,
                  &u::bitmapsearch32, &u::bitmapsearch32r>;
using W64 = Width<uint64_t, int64_t, &u::memsearch64, &u::memsearch64r, &u::memsearch64ri,
                  &u::bitmapsearch64, &u::bitmapsearch64r>;

// One timed run of option i of a row of kind `kind` (iSz >> 4). The values
// pass through the signed type first, so the 64-bit variants receive them
// sign-extended and the narrow signed ones as signed bytes and halfwords.
template <typename W>
int16_t run_kind(u32 *time, u_zepmemFuncs *tb, Byte *buf, u32 size, Byte calls, Byte i, Word kind,
                 int x, int y) {
  using T = typename W::U;
  using S = typename W::I;
  const T *d = reinterpret_cast<const T *>(buf);
  const S *ds = reinterpret_cast<const S *>(buf);
  constexpr u32 esz = sizeof(T);
  const u32 n = size / esz;
  const T ux = T(S(x)), uy = T(S(y)), fx = T(S(x / 2)), fy = T(S(y / 2));
  switch (kind) {
    case 1:
      return timed_search(time, (tb->*W::value)[i], buf, calls, esz, d, ux, n);
    case 2:
      return timed_search(time, (tb->*W::range)[i], buf, calls, esz, d, ux, uy, n);
    case 7:
      return timed_search(time, (tb->*W::signed_range)[i], buf, calls, esz, ds, S(x), S(y), n);
    case 3:
      return timed_search(time, (tb->*W::field)[i], buf, calls, esz, d, fx, Byte(1), Byte(7), n);
    case 5:
      return timed_search(time, (tb->*W::field_range)[i], buf, calls, esz, d, fx, fy, Byte(1),
                          Byte(7), n);
  }
  *time = 0;
  return -1;
}

// Best-time bookkeeping shared by the search and checksum rows: a time of 0
// is never recorded, and an option becomes the row's best only when strictly
// faster, so on a tie the lower index stays.
void note_time(u32 t, Byte i, u32 &option_best, u32 &row_best, Byte &row_index) {
  if (t == 0) return;
  if (option_best == 0 || option_best > t) option_best = t;
  if (row_best == 0 || row_best > t) {
    row_best = t;
    row_index = i;
  }
}

// Bytes per second of `bytes` handled ni times in `t` microseconds.
u64 rate(u64 bytes, u32 t) { return t ? bytes * ni * 1000000u / t : 0; }

// Prints one "%5u.%u %5s" time-and-rate pair; the size text is made and
// printed before the next one overwrites it.
void print_pair(u32 t, u64 bytes_per_second) {
  fprintf(out(), "%5u.%u %5s", t / ni, t % ni, zeptool_GetSizeS64(bytes_per_second));
}

// The option columns of one row: options 0 .. nf - 1 (at most 4) run in
// turn until one fails; a null entry prints N / A. run_option(i) prints the
// option's cell (its time cell, or its failure cell) and returns the row's
// ok. The columns after the last option run are left blank.
template <typename RunOption>
int16_t run_options(const u_zepmemFuncs *tb, Word nf, RunOption run_option) {
  int16_t ok = 0;
  Word i = 0;
  for (; i < nf && i <= 3 && ok == 0; ++i) {
    if (tb->p[i] == nullptr)
      fputs(k_na_cell, out());
    else
      ok = run_option(Byte(i));
  }
  for (; i <= 3; ++i) fputs(k_blank_cell, out());
  return ok;
}

struct Row {
  const char *name;
  Word iSz;  // 16 x kind + element size; 0 for the checksum row
  const void *table;
  Word nf;
  bool checksum() const { return iSz == 0; }
};

const Row k_rows[] = {
    {"memsearch8", 17, memsearch8_f, k_memsearch8_NF},
    {"memsearch16", 18, memsearch16_f, k_memsearch16_NF},
    {"memsearch32", 20, memsearch32_f, k_memsearch32_NF},
    {"memsearch64", 24, memsearch64_f, k_memsearch64_NF},
    {"memsearch8r", 33, memsearch8r_f, k_memsearch8r_NF},
    {"memsearch16r", 34, memsearch16r_f, k_memsearch16r_NF},
    {"memsearch32r", 36, memsearch32r_f, k_memsearch32r_NF},
    {"memsearch64r", 40, memsearch64r_f, k_memsearch64r_NF},
    {"memsearch8ri", 113, memsearch8ri_f, k_memsearch8ri_NF},
    {"memsearch16ri", 114, memsearch16ri_f, k_memsearch16ri_NF},
    {"memsearch32ri", 116, memsearch32ri_f, k_memsearch32ri_NF},
    {"memsearch64ri", 120, memsearch64ri_f, k_memsearch64ri_NF},
    {"bitmapsearch8", 49, bitmapsearch8_f, k_bitmapsearch8_NF},
    {"bitmapsearch16", 50, bitmapsearch16_f, k_bitmapsearch16_NF},
    {"bitmapsearch32", 52, bitmapsearch32_f, k_bitmapsearch32_NF},
    {"bitmapsearch64", 56, bitmapsearch64_f, k_bitmapsearch64_NF},
    {"bitmapsearch8r", 81, bitmapsearch8r_f, k_bitmapsearch8r_NF},
    {"bitmapsearch16r", 82, bitmapsearch16r_f, k_bitmapsearch16r_NF},
    {"bitmapsearch32r", 84, bitmapsearch32r_f, k_bitmapsearch32r_NF},
    {"bitmapsearch64r", 88, bitmapsearch64r_f, k_bitmapsearch64r_NF},
    {"ChkSum32", 0, ChkSum32_f, k_ChkSum32_NF},
};

}  // namespace

extern "C" {

u32 zepreport_FillPattern(Byte *buf) {
  u64 *e = reinterpret_cast<u64 *>(buf);
  u32 sum = 0;
  u64 v = 1;
  for (u32 k = 0; k < bSz / 8; ++k) {
    e[k] = v;
    sum += static_cast<u32>(v);
    u64 next = v + 1;
    if (next > 255) next = 1;
    if (next == 16 || next == 17) next = 18;
    if (next == 2) next = 4;
    v = next;
  }
  sum -= static_cast<u32>(e[2048]);
  e[2048] = 16;  // the planted value, found nowhere else
  return sum + 16;
}

int16_t Test1_1a(u32 *time, u_zepmemFuncs *table, Byte *buf, u32 size, Byte calls, Byte i, Word iSz,
                 int x, int y) {
  const u32 esz = iSz & 15;
  const Word kind = iSz >> 4;
  switch (esz) {
    case 1:
      return run_kind<W8>(time, table, buf, size, calls, i, kind, x, y);
    case 2:
      return run_kind<W16>(time, table, buf, size, calls, i, kind, x, y);
    case 4:
      return run_kind<W32>(time, table, buf, size, calls, i, kind, x, y);
    case 8:
      return run_kind<W64>(time, table, buf, size, calls, i, kind, x, y);
  }
  *time = 0;  // no search has this element size (0 marks the checksum row)
  return -1;
}

int16_t Test1_1(Byte *buf, u32 size, Word nt, Word iSz, const char *name, void *table, Word nf) {
  u_zepmemFuncs *tb = static_cast<u_zepmemFuncs *>(table);
  const u32 esz = iSz & 15;
  fprintf(out(), "%17s %c", name, 'R');
  u32 rf[4] = {0, 0, 0, 0}, rs[4] = {0, 0, 0, 0}, brf = 0, brs = 0;
  Byte bif = 255, bis = 255;
  const int16_t ok = run_options(tb, nf, [&](Byte i) -> int16_t {
    int16_t r = 0;
    for (Word run = 0; run < nt; ++run) {
      u32 t = 0;
      if (Test1_1a(&t, tb, buf, size, ni, i, iSz, 2, 2) != -1) {
        fputs("|    *** FAILED (F) ***     ", out());
        return 1;
      }
      note_time(t, i, rf[i], brf, bif);
      const int16_t found = Test1_1a(&t, tb, buf, size, ni, i, iSz, 16, 17);
      if (found == -1) {
        fputs("|    *** FAILED (S) ***     ", out());
        return 2;
      }
      r = found;
      note_time(t, i, rs[i], brs, bis);
    }
    fputc('|', out());
    print_pair(rf[i], rate(size, rf[i]));
    fputc(' ', out());
    print_pair(rs[i], rate(u64(u32(r)) * esz, rs[i]));
    return 0;
  });
  if (bif == 255)
    fputs("| X X\n", out());
  else
    fprintf(out(), "| %u %u\n", bif, bis);
  return ok;
}

u32 Test1_2a(u32 *time, u_zepmemFuncs *table, Byte *buf, u32 size, Byte calls, Byte i) {
  if (calls > k_max_calls) calls = k_max_calls;
  u32 res[k_max_calls];
  t_ChkSum32 *f = table->ChkSum32[i];
  const u64 t0 = zepreport_clock();
  for (Byte k = 0; k < calls; ++k) res[k] = f(buf, size / 4, 0);
  const u64 t1 = zepreport_clock();
  *time = static_cast<u32>(t1 - t0);
  if (calls == 0) return 0;
  for (Byte k = 1; k < calls; ++k)
    if (res[k] != res[0]) return 0;
  return res[0];
}

int16_t Test1_2(Byte *buf, u32 size, Word nt, Word iSz, const char *name, void *table, Word nf,
                u32 ChkSum) {
  (void)iSz;
  u_zepmemFuncs *tb = static_cast<u_zepmemFuncs *>(table);
  fprintf(out(), "%17s R", name);
  u32 rs[4] = {0, 0, 0, 0}, brs = 0;
  Byte bis = 255;
  const int16_t ok = run_options(tb, nf, [&](Byte i) -> int16_t {
    for (Word run = 0; run < nt; ++run) {
      u32 t = 0;
      const u32 c = Test1_2a(&t, tb, buf, size, ni, i);
      if (c != ChkSum) {
        fprintf(out(), "| FAIL: %08x vs %08x", c, ChkSum);
        return 1;
      }
      note_time(t, i, rs[i], brs, bis);
    }
    fputc('|', out());
    print_pair(rs[i], rate(size, rs[i]));
    fputs("              ", out());
    return 0;
  });
  if (bis == 255)
    fputs("| X\n", out());
  else
    fprintf(out(), "| %u\n", bis);
  return ok;
}

int16_t Test1(void) {
  Byte *buf = static_cast<Byte *>(malloc(bSz));
  if (buf == nullptr) return -32;
  const u32 ChkSum = zepreport_FillPattern(buf);
  const Word nt = RunMode == 1 ? 50 : 12;

  fprintf(out(),
          "Test environment: %sB buffer, every test is performed %u times with 10 iterations, "
          "seed is just half the buffer. Version %u.%u.%u\n",
          zeptool_GetSizeS32(bSz), nt, (Version >> 24) & 255, (Version >> 16) & 255,
          (Version >> 8) & 255);
  fprintf(out(), "%19s", "");
  for (unsigned o = 0; o <= 3; ++o) fprintf(out(), "+--------- Option%u ---------", o);
  fputs("+Best\n", out());
  fputs("    Function name  ", out());
  for (int o = 0; o <= 3; ++o) fputs("|F    us   B/s S    us   B/s", out());
  fputs("| F S\n", out());

  int16_t failed = 0;
  for (const Row &row : k_rows) {
    void *tb = const_cast<void *>(row.table);
    const int16_t ok = row.checksum() ? Test1_2(buf, bSz, nt, row.iSz, row.name, tb, row.nf, ChkSum)
                                      : Test1_1(buf, bSz, nt, row.iSz, row.name, tb, row.nf);
    if (ok != 0) ++failed;
  }
  free(buf);
  return failed;
}

int zepreport_Main(int argc, char **argv) {
  RunMode = (argc > 1 && argv[1] != nullptr && strcmp(argv[1], "-x") == 0) ? 1 : 0;
  errno = 0;
  const int16_t r = Test1();
  int code = 0;
  if (r == -32) {
    fputs("Failure to allocate memory.\n", out());
    code = 2;
  } else if (r > 0) {
    fprintf(out(), "%u tests failed.\n", static_cast<unsigned>(r));
    code = 1;
  } else {
    fputs("All tests passed.\n", out());
  }
  // A report cut short (a full device, a closed output, a reader gone) is no
  // report: the verdict it would have carried cannot be relied on. The reason
  // is the flush's, or else that of the write that failed before it.
  const int earlier = errno;
  errno = 0;
  const bool flushed = fflush(out()) == 0;
  if (!flushed || ferror(out())) {
    const int e = !flushed && errno != 0 ? errno : earlier;
    fprintf(stderr, "zepmem_test: cannot write the report%s%s\n", e != 0 ? ": " : "",
            e != 0 ? strerror(e) : "");
    return 3;
  }
  return code;
}

}  // extern "C"
