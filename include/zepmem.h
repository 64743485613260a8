/* zepmem.h: memory primitives over arrays of 8-, 16-, 32- and 64-bit
 * elements. Every primitive is a family of interchangeable implementations:
 *
 *   <slot>_f[k_<slot>_NF]  the table of implementations; entry 0 is the
 *                          portable one, the others are scalar, SSE2 or MMX
 *                          variants that give the same results.
 *   <slot>                 a writable function pointer; call the primitive
 *                          through it. It starts at Init_<slot>, which picks
 *                          an entry on the first call (by timing every entry
 *                          on a 32 KiB scratch block, or simply entry 0),
 *                          stores it in the slot and forwards the call.
 *
 * Counts are numbers of elements (never bytes). Arrays of 16-, 32- and 64-bit
 * elements must start at a multiple of their element size. Searches return a
 * pointer into the caller's array, or null for no match and for invalid
 * arguments. If a timing selector cannot allocate its scratch block, the call
 * does nothing, returns 0 / null and the slot stays unselected (the next call
 * retries). Valid C11 and C++. */
#ifndef ZEPMEM_H
#define ZEPMEM_H

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/* ---- function types ---------------------------------------------------- */
/* Fill: (destination, value, count); a count of 0 or a misaligned 16/32/64-bit
 * destination writes nothing. */
typedef void t_memset8(uint8_t *, uint8_t, uint32_t);
typedef void t_memset16(uint16_t *, uint16_t, uint32_t);
typedef void t_memset32(uint32_t *, uint32_t, uint32_t);
typedef void t_memset64(uint64_t *, uint64_t, uint32_t);
/* Value search: (data, value, count) -> first element equal to value. */
typedef uint8_t *t_memsearch8(const uint8_t *, uint8_t, uint32_t);
typedef uint16_t *t_memsearch16(const uint16_t *, uint16_t, uint32_t);
typedef uint32_t *t_memsearch32(const uint32_t *, uint32_t, uint32_t);
typedef uint64_t *t_memsearch64(const uint64_t *, uint64_t, uint32_t);
/* Unsigned range search: (data, lo, hi, count) -> first lo <= x <= hi. */
typedef uint8_t *t_memsearch8r(const uint8_t *, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_memsearch16r(const uint16_t *, uint16_t, uint16_t, uint32_t);
typedef uint32_t *t_memsearch32r(const uint32_t *, uint32_t, uint32_t, uint32_t);
typedef uint64_t *t_memsearch64r(const uint64_t *, uint64_t, uint64_t, uint32_t);
/* Signed range search: (data, lo, hi, count) -> first lo <= x <= hi. */
typedef int8_t *t_memsearch8ri(const int8_t *, int8_t, int8_t, uint32_t);
typedef int16_t *t_memsearch16ri(const int16_t *, int16_t, int16_t, uint32_t);
typedef int32_t *t_memsearch32ri(const int32_t *, int32_t, int32_t, uint32_t);
typedef int64_t *t_memsearch64ri(const int64_t *, int64_t, int64_t, uint32_t);
/* Bit-field search: (data, value, offset, width, count) -> first element whose
 * field of width bits at bit offset equals the low width bits of value. */
typedef uint8_t *t_bitmapsearch8(const uint8_t *, uint8_t, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_bitmapsearch16(const uint16_t *, uint16_t, uint8_t, uint8_t, uint32_t);
typedef uint32_t *t_bitmapsearch32(const uint32_t *, uint32_t, uint8_t, uint8_t, uint32_t);
typedef uint64_t *t_bitmapsearch64(const uint64_t *, uint64_t, uint8_t, uint8_t, uint32_t);
/* `s` kind: (data, value, offset, width, count) -> first element equal as a
 * whole to the field cut out of value. */
typedef t_bitmapsearch8 t_bitmapsearch8s;
typedef t_bitmapsearch16 t_bitmapsearch16s;
typedef t_bitmapsearch32 t_bitmapsearch32s;
typedef t_bitmapsearch64 t_bitmapsearch64s;
/* Bit-field range search: (data, lo, hi, offset, width, count), unsigned. */
typedef uint8_t *t_bitmapsearch8r(const uint8_t *, uint8_t, uint8_t, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_bitmapsearch16r(const uint16_t *, uint16_t, uint16_t, uint8_t, uint8_t,
                                    uint32_t);
typedef uint32_t *t_bitmapsearch32r(const uint32_t *, uint32_t, uint32_t, uint8_t, uint8_t,
                                    uint32_t);
typedef uint64_t *t_bitmapsearch64r(const uint64_t *, uint64_t, uint64_t, uint8_t, uint8_t,
                                    uint32_t);
/* Word checksum: (data, count of 32-bit words, start) -> wrap-around sum;
 * 0 when count is 0 or data is null. */
typedef uint32_t t_ChkSum32(const void *, uint32_t, uint32_t);
/* All positions of a byte: (positions, data, value, count) -> matches written. */
typedef uint32_t t_memsearch8a(uint32_t *, const uint8_t *, uint8_t, uint32_t);
/* Lengths: elements before the first 0 element (which must exist). */
typedef uint32_t t_memlen8(const uint8_t *);
typedef uint32_t t_memlen16(const uint16_t *);
typedef uint32_t t_memlen32(const uint32_t *);
typedef uint32_t t_memlen64(const uint64_t *);
/* Bounded substring search: (haystack, needle, n) -> first occurrence lying
 * wholly within the first n bytes of haystack, which are plain data (a zero
 * byte does not end them) and the only bytes of it read. An empty needle
 * matches at the haystack's start when n is at least 1; n 0 or a null
 * argument gives null. */
typedef char *t_StrnStr(const char *, const char *, uint32_t);

/* ---- table sizes --------------------------------------------------------- */
#define k_dmMax_NF 4 /* the largest table */
#define k_memset8_NF 4
#define k_memset16_NF 3
#define k_memset32_NF 3
#define k_memset64_NF 4
#define k_memlen8_NF 1
#define k_memlen16_NF 1
#define k_memlen32_NF 1
#define k_memlen64_NF 1
#define k_memsearch8_NF 4
#define k_memsearch8a_NF 2
#define k_memsearch16_NF 4
#define k_memsearch32_NF 4
#define k_memsearch64_NF 1
#define k_StrnStr_NF 1
#define k_memsearch8r_NF 2
#define k_memsearch8ri_NF 2
#define k_memsearch16r_NF 1
#define k_memsearch16ri_NF 1
#define k_memsearch32r_NF 1
#define k_memsearch32ri_NF 1
#define k_memsearch64r_NF 1
#define k_memsearch64ri_NF 1
#define k_bitmapsearch8_NF 2
#define k_bitmapsearch16_NF 2
#define k_bitmapsearch32_NF 2
#define k_bitmapsearch64_NF 1
#define k_bitmapsearch8s_NF 1
#define k_bitmapsearch16s_NF 1
#define k_bitmapsearch32s_NF 1
#define k_bitmapsearch64s_NF 1
#define k_bitmapsearch8r_NF 2
#define k_bitmapsearch16r_NF 1
#define k_bitmapsearch32r_NF 1
#define k_bitmapsearch64r_NF 1
#define k_ChkSum32_NF 3

/* ---- families -------------------------------------------------------------
 * ZEPMEM_FAMILY(slot) declares the table slot_f, the slot itself and its
 * selector Init_slot (the slot's initial value; storing it back re-arms the
 * slot, so that its next call selects again). */
#define ZEPMEM_FAMILY(slot)                                                                      \
  extern ZEP_API t_##slot *const slot##_f[k_##slot##_NF];                                        \
  extern ZEP_API t_##slot *slot;                                                                 \
  ZEP_API t_##slot Init_##slot;

/* Fill (timing selectors). */
ZEPMEM_FAMILY(memset8)  /* memset8_gen, _1 (rep stos), _2 (asm loop), _sse */
ZEPMEM_FAMILY(memset16) /* memset16_gen, _1, _2 */
ZEPMEM_FAMILY(memset32) /* memset32_gen, _1, _2 */
ZEPMEM_FAMILY(memset64) /* memset64_gen, _1, _2, _mmx */
/* Value search, positions, lengths and substring search. */
ZEPMEM_FAMILY(memsearch8)  /* membyte_gen, _1 (repne scas), _2 (asm loop), _sse */
ZEPMEM_FAMILY(memsearch16) /* memshort_gen, _1, _2, _sse */
ZEPMEM_FAMILY(memsearch32) /* memint_gen, _1, _2, _sse */
ZEPMEM_FAMILY(memsearch64) /* memlong_gen */
ZEPMEM_FAMILY(memsearch8a) /* memsearch8a_gen, _sse */
ZEPMEM_FAMILY(memlen8)     /* memlen8_gen (first-entry selector) */
ZEPMEM_FAMILY(memlen16)    /* memlen16_gen (first-entry selector) */
ZEPMEM_FAMILY(memlen32)    /* memlen32_gen (first-entry selector) */
ZEPMEM_FAMILY(memlen64)    /* memlen64_gen (first-entry selector) */
ZEPMEM_FAMILY(StrnStr)     /* strnstr_gen (first-entry selector) */
/* Range search (timing selectors). */
ZEPMEM_FAMILY(memsearch8r)   /* mem8br_gen, mem8br_sse */
ZEPMEM_FAMILY(memsearch16r)  /* mem16br_gen */
ZEPMEM_FAMILY(memsearch32r)  /* mem32br_gen */
ZEPMEM_FAMILY(memsearch64r)  /* mem64br_gen */
ZEPMEM_FAMILY(memsearch8ri)  /* mem8bri_gen, mem8bri_sse */
ZEPMEM_FAMILY(memsearch16ri) /* mem16bri_gen */
ZEPMEM_FAMILY(memsearch32ri) /* mem32bri_gen */
ZEPMEM_FAMILY(memsearch64ri) /* mem64bri_gen */
/* Bit-field search (first-entry selectors: the slots end on _gen). */
ZEPMEM_FAMILY(bitmapsearch8)   /* bitmapsearch8_gen, _sse */
ZEPMEM_FAMILY(bitmapsearch16)  /* bitmapsearch16_gen, _sse */
ZEPMEM_FAMILY(bitmapsearch32)  /* bitmapsearch32_gen, _sse */
ZEPMEM_FAMILY(bitmapsearch64)  /* bitmapsearch64_gen */
ZEPMEM_FAMILY(bitmapsearch8s)  /* bitmapsearch8s_gen */
ZEPMEM_FAMILY(bitmapsearch16s) /* bitmapsearch16s_gen */
ZEPMEM_FAMILY(bitmapsearch32s) /* bitmapsearch32s_gen */
ZEPMEM_FAMILY(bitmapsearch64s) /* bitmapsearch64s_gen */
ZEPMEM_FAMILY(bitmapsearch8r)  /* bitmapsearch8r_gen, _sse */
ZEPMEM_FAMILY(bitmapsearch16r) /* bitmapsearch16r_gen */
ZEPMEM_FAMILY(bitmapsearch32r) /* bitmapsearch32r_gen */
ZEPMEM_FAMILY(bitmapsearch64r) /* bitmapsearch64r_gen */
/* Word checksum (timing selector). */
ZEPMEM_FAMILY(ChkSum32) /* ChkSum32_gen, _1 (count-down loop), _sse */

/* Calls written for a bounded substring search reach StrnStr. */
#define strnstr(a, b, c) StrnStr(a, b, c)

/* One handle through which any table can be read with its function type;
 * only indexes below the family's k_<slot>_NF may be read. */
typedef union {
  void *p[k_dmMax_NF];
  t_memset8 *memset8[k_dmMax_NF];
  t_memset16 *memset16[k_dmMax_NF];
  t_memset32 *memset32[k_dmMax_NF];
  t_memset64 *memset64[k_dmMax_NF];
  t_memsearch8 *memsearch8[k_dmMax_NF];
  t_memsearch16 *memsearch16[k_dmMax_NF];
  t_memsearch32 *memsearch32[k_dmMax_NF];
  t_memsearch64 *memsearch64[k_dmMax_NF];
  t_memsearch8r *memsearch8r[k_dmMax_NF];
  t_memsearch16r *memsearch16r[k_dmMax_NF];
  t_memsearch32r *memsearch32r[k_dmMax_NF];
  t_memsearch64r *memsearch64r[k_dmMax_NF];
  t_memsearch8ri *memsearch8ri[k_dmMax_NF];
  t_memsearch16ri *memsearch16ri[k_dmMax_NF];
  t_memsearch32ri *memsearch32ri[k_dmMax_NF];
  t_memsearch64ri *memsearch64ri[k_dmMax_NF];
  t_bitmapsearch8 *bitmapsearch8[k_dmMax_NF];
  t_bitmapsearch16 *bitmapsearch16[k_dmMax_NF];
  t_bitmapsearch32 *bitmapsearch32[k_dmMax_NF];
  t_bitmapsearch64 *bitmapsearch64[k_dmMax_NF];
  t_bitmapsearch8s *bitmapsearch8s[k_dmMax_NF];
  t_bitmapsearch16s *bitmapsearch16s[k_dmMax_NF];
  t_bitmapsearch32s *bitmapsearch32s[k_dmMax_NF];
  t_bitmapsearch64s *bitmapsearch64s[k_dmMax_NF];
  t_bitmapsearch8r *bitmapsearch8r[k_dmMax_NF];
  t_bitmapsearch16r *bitmapsearch16r[k_dmMax_NF];
  t_bitmapsearch32r *bitmapsearch32r[k_dmMax_NF];
  t_bitmapsearch64r *bitmapsearch64r[k_dmMax_NF];
  t_ChkSum32 *ChkSum32[k_dmMax_NF];
} u_zepmemFuncs;

/* Returns 0 and does nothing else: the slots need no initialisation. */
ZEP_API int zepmem_init(void);

/* ---- unique-value arrays ---------------------------------------------------
 * A set of distinct values kept by the caller as (array, count, capacity),
 * starting at (NULL, 0, 0); the block is grown with realloc in steps of 512
 * elements and released by the caller with free. Adds value and returns its
 * index (existing or new), or 0xFFFFFFFF when a new value cannot be stored
 * (the block cannot grow, or the membership search could not run); then
 * nothing has changed. The three pointers must not be null. */
ZEP_API u32 SetAdd8(Byte **array, Byte value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd16(Word **array, Word value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd32(u32 **array, u32 value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd64(u64 **array, u64 value, u32 *count, u32 *capacity);

ZEP_END_DECLS

#endif
