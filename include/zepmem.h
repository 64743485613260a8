// SPDX-License-Identifier: MIT
/** @file zepmem.h
 * @brief Memory primitives over arrays of 8-, 16-, 32- and 64-bit elements:
 * fill, value, range and bit-field search, lengths, bounded substring search,
 * word checksum and unique-value arrays. Valid C11 and C++.
 * @ingroup zepmem */
#ifndef ZEPMEM_H
#define ZEPMEM_H

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/** @defgroup zepmem zepmem: memory primitives
 * @brief Fill, search, length, checksum and unique-value arrays over 8-, 16-,
 * 32- and 64-bit elements, each primitive a family of interchangeable
 * implementations behind a slot.
 *
 * Every primitive is a family: a constant table `<slot>_f` of `k_<slot>_NF`
 * implementations (entry 0 the portable `_gen` loop, the others scalar,
 * SSE2 or MMX variants that give the same results), a writable function
 * pointer `<slot>` through which ordinary code calls the primitive, and the
 * selector `Init_<slot>` that the slot holds until its first call. See
 * @ref zepmem_slots for how a slot chooses its entry.
 *
 * A `_gen` entry takes the width of the processor it runs on: where the
 * processor and the system offer x86-64-v3 (AVX2, BMI1/2, FMA, ... and the
 * 32-byte register state), it runs code in 32-byte vectors; where they offer
 * x86-64-v4 (AVX-512 F, BW, VL, DQ, CD and the mask and 64-byte register
 * state), most searches, the lengths and the checksum run in 64-byte vectors
 * (Intel processors without AVX-VNNI, whose clock may drop under 512-bit
 * code, keep the 32-byte versions); otherwise the portable loop. The version
 * is chosen once, when the library is loaded, and the table holds it from
 * then on. The `_sse` and `_mmx` entries keep
 * their instruction sets on every processor.
 *
 * Common rules:
 * - Counts are numbers of elements (never bytes), as `u32`.
 * - Arrays of 16-, 32- and 64-bit elements must start at a multiple of their
 *   element size; byte arrays may start anywhere.
 * - The arrays belong to the caller; nothing is kept after the call, and
 *   only the unique-value arrays allocate (with `realloc`, in the caller's
 *   block).
 * - A search returns a pointer into the caller's array, or null both for no
 *   match and for invalid arguments. Every search behaves as if it read the
 *   elements in order and stopped at the first match (as C11 requires of
 *   `memchr`): a count larger than the readable memory is allowed when a
 *   match is certain to lie within it.
 * - The first call through a slot with a timing selector allocates a 32 KiB
 *   scratch block; when that fails, the call does nothing and returns 0 or
 *   null, and the slot stays armed (the next call retries).
 * - The implementations keep no state: any number of threads may call them
 *   at once on arrays they do not share for writing.
 * @{ */

/** @defgroup zepmem_fill Fill
 * @brief One value stored into every element: memset8 .. memset64.
 *
 * | Slot | Entry 0 | Entry 1 | Entry 2 | Entry 3 | Selector |
 * |---|---|---|---|---|---|
 * | memset8 | memset8_gen | memset8_1 | memset8_2 | memset8_sse | timing |
 * | memset16 | memset16_gen | memset16_1 | memset16_2 | | timing |
 * | memset32 | memset32_gen | memset32_1 | memset32_2 | | timing |
 * | memset64 | memset64_gen | memset64_1 | memset64_2 | memset64_mmx | timing |
 *
 * _1 is one repeated string store (rep stos), _2 an explicit assembly loop,
 * _sse SSE2 and _mmx MMX stores.
 *
 * Every entry writes exactly elements 0 .. count - 1, once each, in the
 * processor's (little-endian) byte order, and nothing else. The timing
 * selectors time each entry filling the whole 32 KiB scratch block with 1.
 * @{ */

/** @name Fill function types
 * `t_memset8` .. `t_memset64`, one per element width. */
/** @{ */
/** Fill function type, the same for every width: (destination, value,
 * count). Stores value into the count elements from destination, which the
 * caller owns and which must hold count elements; returns nothing and
 * reports nothing. A count of 0, or a 16-, 32- or 64-bit destination that is
 * not a multiple of its element size, writes nothing. */
typedef void t_memset8(uint8_t *, uint8_t, uint32_t);
typedef void t_memset16(uint16_t *, uint16_t, uint32_t);
typedef void t_memset32(uint32_t *, uint32_t, uint32_t);
typedef void t_memset64(uint64_t *, uint64_t, uint32_t);
/** @} */
/** @} */

/** @defgroup zepmem_search Value search
 * @brief The first element equal to a value: memsearch8 .. memsearch64.
 *
 * | Slot | Entry 0 | Entry 1 | Entry 2 | Entry 3 | Selector |
 * |---|---|---|---|---|---|
 * | memsearch8 | membyte_gen | membyte_1 | membyte_2 | membyte_sse | timing |
 * | memsearch16 | memshort_gen | memshort_1 | memshort_2 | memshort_sse | timing |
 * | memsearch32 | memint_gen | memint_1 | memint_2 | memint_sse | timing |
 * | memsearch64 | memlong_gen | | | | timing |
 *
 * _1 is one repeated string scan (repne scas), _2 an explicit assembly
 * loop, _sse SSE2 (aligned 16-byte blocks).
 *
 * Values are compared at the element's full width, element by element: two
 * bytes that straddle two elements never form a match. The timing selectors
 * time each entry searching the cleared 32 KiB scratch block for the absent
 * value 1.
 * @{ */

/** @name Value-search function types
 * `t_memsearch8` .. `t_memsearch64`, one per element width. */
/** @{ */
/** Value-search function type, the same for every width: (data, value,
 * count) gives the address of the lowest-addressed element among data[0] ..
 * data[count - 1] that equals value, as a pointer into the caller's array;
 * null for no match or count 0. data is never tested for null; with count 0
 * it is not read. */
typedef uint8_t *t_memsearch8(const uint8_t *, uint8_t, uint32_t);
typedef uint16_t *t_memsearch16(const uint16_t *, uint16_t, uint32_t);
typedef uint32_t *t_memsearch32(const uint32_t *, uint32_t, uint32_t);
typedef uint64_t *t_memsearch64(const uint64_t *, uint64_t, uint32_t);
/** @} */
/** @} */

/** @defgroup zepmem_range Range search
 * @brief The first element within [lo, hi]: memsearch8r .. memsearch64r
 * (unsigned) and memsearch8ri .. memsearch64ri (signed).
 *
 * | Slot | Entry 0 | Entry 1 | Selector |
 * |---|---|---|---|
 * | memsearch8r | mem8br_gen | mem8br_sse | timing |
 * | memsearch16r | mem16br_gen | | timing |
 * | memsearch32r | mem32br_gen | | timing |
 * | memsearch64r | mem64br_gen | | timing |
 * | memsearch8ri | mem8bri_gen | mem8bri_sse | timing |
 * | memsearch16ri | mem16bri_gen | | timing |
 * | memsearch32ri | mem32bri_gen | | timing |
 * | memsearch64ri | mem64bri_gen | | timing |
 *
 * The timing selectors time each entry searching the cleared 32 KiB scratch
 * block for the range [1, 1].
 * @{ */

/** @name Unsigned range-search function types
 * `t_memsearch8r` .. `t_memsearch64r`, one per element width. */
/** @{ */
/** Unsigned range-search function type, the same for every width: (data, lo,
 * hi, count) gives the address of the lowest-addressed element x among
 * data[0] .. data[count - 1] with lo <= x <= hi, compared unsigned; null for
 * no match, count 0 or lo > hi. data is never tested for null; with count 0
 * it is not read. */
typedef uint8_t *t_memsearch8r(const uint8_t *, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_memsearch16r(const uint16_t *, uint16_t, uint16_t, uint32_t);
typedef uint32_t *t_memsearch32r(const uint32_t *, uint32_t, uint32_t, uint32_t);
typedef uint64_t *t_memsearch64r(const uint64_t *, uint64_t, uint64_t, uint32_t);
/** @} */
/** @name Signed range-search function types
 * `t_memsearch8ri` .. `t_memsearch64ri`, one per element width. */
/** @{ */
/** Signed range-search function type, the same for every width: (data, lo,
 * hi, count) gives the address of the lowest-addressed element x among
 * data[0] .. data[count - 1] with lo <= x <= hi, compared signed; null for no
 * match, count 0 or lo > hi. data is never tested for null; with count 0 it
 * is not read. */
typedef int8_t *t_memsearch8ri(const int8_t *, int8_t, int8_t, uint32_t);
typedef int16_t *t_memsearch16ri(const int16_t *, int16_t, int16_t, uint32_t);
typedef int32_t *t_memsearch32ri(const int32_t *, int32_t, int32_t, uint32_t);
typedef int64_t *t_memsearch64ri(const int64_t *, int64_t, int64_t, uint32_t);
/** @} */
/** @} */

/** @defgroup zepmem_bitfield Bit-field search
 * @brief The first element whose bit field matches: bitmapsearch8 ..
 * bitmapsearch64 (plain), bitmapsearch8s .. bitmapsearch64s (whole value) and
 * bitmapsearch8r .. bitmapsearch64r (range).
 *
 * A field is given by offset (its lowest bit, 0 = least significant) and
 * width in bits. Every kind gives null for null data, count 0 or an invalid
 * field (width 0, or offset + width above the element's bits), exactly as
 * for no match: a caller that must tell them apart checks its arguments.
 *
 * | Slot | Entry 0 | Entry 1 | Selector |
 * |---|---|---|---|
 * | bitmapsearch8 | bitmapsearch8_gen | bitmapsearch8_sse | first entry |
 * | bitmapsearch16 | bitmapsearch16_gen | bitmapsearch16_sse | first entry |
 * | bitmapsearch32 | bitmapsearch32_gen | bitmapsearch32_sse | first entry |
 * | bitmapsearch64 | bitmapsearch64_gen | | first entry |
 * | bitmapsearch8s .. 64s | bitmapsearch8s_gen .. bitmapsearch64s_gen | | first entry |
 * | bitmapsearch8r | bitmapsearch8r_gen | bitmapsearch8r_sse | first entry |
 * | bitmapsearch16r .. 64r | bitmapsearch16r_gen .. bitmapsearch64r_gen | | first entry |
 *
 * The slots always end on the portable entry 0; the SSE2 entries are reached
 * only through the tables, e.g. `bitmapsearch8_f[1]`. The 16- and 32-bit
 * SSE2 entries fill their constant vectors through the memset16 and memset32
 * slots, whose first call may run their selectors.
 * @{ */

/** @name Bit-field search function types
 * `t_bitmapsearch8` .. `t_bitmapsearch64`, one per element width. */
/** @{ */
/** Bit-field search function type, the same for every width: (data, value,
 * offset, width, count) gives the address of the lowest-addressed element
 * among data[0] .. data[count - 1] whose field of width bits at bit offset
 * equals the low width bits of value (higher bits of value are ignored);
 * null for no match, null data, count 0 or an invalid field. */
typedef uint8_t *t_bitmapsearch8(const uint8_t *, uint8_t, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_bitmapsearch16(const uint16_t *, uint16_t, uint8_t, uint8_t, uint32_t);
typedef uint32_t *t_bitmapsearch32(const uint32_t *, uint32_t, uint8_t, uint8_t, uint32_t);
typedef uint64_t *t_bitmapsearch64(const uint64_t *, uint64_t, uint8_t, uint8_t, uint32_t);
/** @} */
/** @name Whole-value bit-field search function types
 * `t_bitmapsearch8s` .. `t_bitmapsearch64s`, one per element width. */
/** @{ */
/** `s` kind, the same for every width, with the arguments of the plain kind:
 * (data, value, offset, width, count) cuts the field out of value, v =
 * (value >> offset) & (2^width - 1), and gives the first element equal to v
 * as a whole, found through the value-search slot of the same width
 * (memsearch8 .. memsearch64); null for no match, null data, count 0, an
 * invalid field, or when that slot's first selection cannot allocate its
 * scratch block. */
typedef t_bitmapsearch8 t_bitmapsearch8s;
typedef t_bitmapsearch16 t_bitmapsearch16s;
typedef t_bitmapsearch32 t_bitmapsearch32s;
typedef t_bitmapsearch64 t_bitmapsearch64s;
/** @} */
/** @name Bit-field range-search function types
 * `t_bitmapsearch8r` .. `t_bitmapsearch64r`, one per element width. */
/** @{ */
/** Bit-field range-search function type, the same for every width: (data,
 * lo, hi, offset, width, count) gives the address of the lowest-addressed
 * element whose field f of width bits at bit offset has lo' <= f <= hi',
 * where lo' and hi' are the low width bits of lo and hi, compared unsigned;
 * null for no match, lo' > hi', null data, count 0 or an invalid field. */
typedef uint8_t *t_bitmapsearch8r(const uint8_t *, uint8_t, uint8_t, uint8_t, uint8_t, uint32_t);
typedef uint16_t *t_bitmapsearch16r(const uint16_t *, uint16_t, uint16_t, uint8_t, uint8_t,
                                    uint32_t);
typedef uint32_t *t_bitmapsearch32r(const uint32_t *, uint32_t, uint32_t, uint8_t, uint8_t,
                                    uint32_t);
typedef uint64_t *t_bitmapsearch64r(const uint64_t *, uint64_t, uint64_t, uint8_t, uint8_t,
                                    uint32_t);
/** @} */
/** @} */

/** @defgroup zepmem_checksum Checksum
 * @brief The wrap-around sum of 32-bit words: ChkSum32.
 *
 * | Slot | Entry 0 | Entry 1 | Entry 2 | Selector |
 * |---|---|---|---|---|
 * | ChkSum32 | ChkSum32_gen | ChkSum32_1 | ChkSum32_sse | timing |
 *
 * _1 counts the remaining words down instead of comparing addresses; _sse
 * adds four lanes of aligned 16-byte blocks.
 *
 * The timing selector times each entry summing the cleared 32 KiB scratch
 * block as 8192 words from 0.
 * @{ */

/** Checksum function type: (data, count, start) gives start plus the count
 * 32-bit words from data, added in order modulo 2^32; 0 when count is 0 or
 * data is null (whatever start is). data is only read. */
typedef uint32_t t_ChkSum32(const void *, uint32_t, uint32_t);
/** @} */

/** @defgroup zepmem_positions Positions
 * @brief The offsets of every byte equal to a value: memsearch8a.
 *
 * | Slot | Entry 0 | Entry 1 | Selector |
 * |---|---|---|---|
 * | memsearch8a | memsearch8a_gen | memsearch8a_sse | timing |
 *
 * The timing selector passes the caller's own position array to each entry
 * with the cleared scratch block and the absent value 1, so nothing is
 * written to it (and with a null array the timing measures only the
 * argument checks).
 * @{ */

/** All-positions function type: (positions, data, value, count) writes, in
 * ascending order and without gaps from positions[0], the offset k of every
 * byte data[k] (k < count) equal to value, and gives how many it wrote.
 * positions is the caller's array: room for count entries always suffices,
 * and entries beyond the result are not touched. 0, with nothing read or
 * written, for count 0, null positions or null data. */
typedef uint32_t t_memsearch8a(uint32_t *, const uint8_t *, uint8_t, uint32_t);
/** @} */

/** @defgroup zepmem_lengths Lengths
 * @brief The number of elements before the first zero element: memlen8 ..
 * memlen64.
 *
 * | Slot | Entry 0 | Selector |
 * |---|---|---|
 * | memlen8 .. memlen64 | memlen8_gen .. memlen64_gen | first entry |
 *
 * A length reads whole aligned blocks around its terminator, as the C
 * library's string length does: the aligned block of the processor's vector
 * width (16 bytes or more) that holds the first element and each one after
 * it up to the block that holds the zero element are read whole, bytes
 * before the string and after its terminator included. Such a block never
 * reaches into another page, so the read cannot fault; a memory checker may
 * see bytes read beside the string (the library's own sanitizer builds
 * exempt these reads; valgrind accepts them as partial loads of aligned
 * vectors). A 16-, 32- or 64-bit string whose start is not a multiple of its
 * element size is counted element by element and reads nothing past its
 * terminator.
 * @{ */

/** @name Length function types
 * `t_memlen8` .. `t_memlen64`, one per element width. */
/** @{ */
/** Length function type, the same for every width: (s) gives the number of
 * elements before the first element equal to 0 (0 when s[0] is 0). The zero
 * element must exist: there is no bound. s is not tested for null. */
typedef uint32_t t_memlen8(const uint8_t *);
typedef uint32_t t_memlen16(const uint16_t *);
typedef uint32_t t_memlen32(const uint32_t *);
typedef uint32_t t_memlen64(const uint64_t *);
/** @} */
/** @} */

/** @defgroup zepmem_substring Substring search
 * @brief A needle within the first n bytes of a haystack: StrnStr, also
 * reached as strnstr.
 *
 * | Slot | Entry 0 | Selector |
 * |---|---|---|
 * | StrnStr | strnstr_gen | first entry |
 *
 * The search scans for the needle's first byte through the memsearch8 slot,
 * so its first call may run that slot's timing selector.
 * @{ */

/** Bounded substring search function type: (haystack, needle, n) gives the
 * address of the first occurrence of the NUL-terminated needle (without its
 * NUL) that lies wholly within the first n bytes of haystack; those bytes
 * are plain data (a zero byte does not end them) and the only bytes of the
 * haystack read. An empty needle matches at the haystack's start when n is
 * at least 1. Null for no occurrence, n 0, a null haystack or needle, or
 * when the first selection of the memsearch8 slot cannot allocate its
 * scratch block. */
typedef char *t_StrnStr(const char *, const char *, uint32_t);

/** @} */

/** @defgroup zepmem_slots Slots and selection
 * @brief Tables, slots, selectors, the table sizes and the union through
 * which any table can be read.
 *
 * Each family `<slot>` consists of:
 * - the table `<slot>_f`: `k_<slot>_NF` constant function pointers, entry 0
 *   the portable one; calling an entry selects and caches nothing, which
 *   suits comparisons, benchmarks, reproducible tests and paths that must not
 *   allocate;
 * - the slot `<slot>`: a writable function pointer of the family's type;
 *   call the primitive through it. It only ever holds its selector or an
 *   entry of its own table. A caller may pin it to an entry before threads
 *   start (`memsearch8 = memsearch8_f[0];`) or re-arm it by storing the
 *   selector back (`memsearch8 = Init_memsearch8;`);
 * - the selector `Init_<slot>`: the slot's initial value, with the family's
 *   signature. Never call it yourself.
 *
 * <b>First-entry selectors</b> (lengths, StrnStr, every bit-field search)
 * store entry 0 in the slot and forward the call: no allocation, no clock.
 *
 * <b>Timing selectors</b> (fills, value and range searches, memsearch8a,
 * ChkSum32) allocate one 32 KiB scratch block and clear it (through the
 * memset32 slot; memset32's own selector clears it itself, so memset32 is
 * usually the first slot selected in a process), then time the whole table
 * twice on it: two rounds, each reading the monotonic nanosecond clock
 * (clock_gettime(CLOCK_MONOTONIC)) once before its first entry and once
 * after each entry, with one benchmark call of each non-null entry between
 * two readings. A selection thus makes two benchmark calls per non-null
 * entry and 2 * (entries + 1) clock readings. An entry's duration is the
 * shorter of its two: the second round runs warm, and one interruption does
 * not decide. The choice rule:
 * start with no chosen entry; for each non-null entry in table order, take
 * it when nothing is chosen yet or when its duration is below 7/8 of the
 * chosen entry's (faster by more than an eighth). Entry 0, the portable
 * entry at the processor's width, thus stays unless another is plainly
 * faster on the 32 KiB block: an entry a few per cent faster there (a
 * string store, say) may be several times slower on the short arrays most
 * calls pass. Equal durations keep the earlier entry; a duration of 0 is
 * never displaced; null entries are skipped; with no non-null entry, entry
 * 0. A clock reading that fails
 * counts as 0: when every reading fails, the entries tie and entry 0 is
 * kept. The selector stores the choice in the slot with one pointer-sized
 * store, frees the block and forwards the caller's arguments unchanged to
 * the chosen entry. If the scratch block cannot be allocated, the call does
 * nothing and returns 0 or null, and the slot stays armed: the next call
 * retries.
 *
 * <b>Threads.</b> The library reads every slot with a relaxed atomic load
 * and writes it with one relaxed pointer-sized store, so every call through
 * a slot lands in a valid implementation. Concurrent first calls through
 * one slot may each run the selector, each with its own block; the last
 * store stays. A caller's own call reads the slot with a plain load, and
 * timings taken while other threads run are skewed: call each slot you use
 * once before starting threads.
 * @{ */

/** @name Table sizes
 * `k_<slot>_NF` is the number of entries of `<slot>_f`: indexes 0 ..
 * `k_<slot>_NF` - 1 are valid and none of them is null. Each family's
 * comment names its entries in index order. */
/** @{ */
#define k_dmMax_NF 4           /**< The largest table: no family has more entries. */
#define k_memset8_NF 4         /**< Entries in memset8_f. */
#define k_memset16_NF 3        /**< Entries in memset16_f. */
#define k_memset32_NF 3        /**< Entries in memset32_f. */
#define k_memset64_NF 4        /**< Entries in memset64_f. */
#define k_memlen8_NF 1         /**< Entries in memlen8_f. */
#define k_memlen16_NF 1        /**< Entries in memlen16_f. */
#define k_memlen32_NF 1        /**< Entries in memlen32_f. */
#define k_memlen64_NF 1        /**< Entries in memlen64_f. */
#define k_memsearch8_NF 4      /**< Entries in memsearch8_f. */
#define k_memsearch8a_NF 2     /**< Entries in memsearch8a_f. */
#define k_memsearch16_NF 4     /**< Entries in memsearch16_f. */
#define k_memsearch32_NF 4     /**< Entries in memsearch32_f. */
#define k_memsearch64_NF 1     /**< Entries in memsearch64_f. */
#define k_StrnStr_NF 1         /**< Entries in StrnStr_f. */
#define k_memsearch8r_NF 2     /**< Entries in memsearch8r_f. */
#define k_memsearch8ri_NF 2    /**< Entries in memsearch8ri_f. */
#define k_memsearch16r_NF 1    /**< Entries in memsearch16r_f. */
#define k_memsearch16ri_NF 1   /**< Entries in memsearch16ri_f. */
#define k_memsearch32r_NF 1    /**< Entries in memsearch32r_f. */
#define k_memsearch32ri_NF 1   /**< Entries in memsearch32ri_f. */
#define k_memsearch64r_NF 1    /**< Entries in memsearch64r_f. */
#define k_memsearch64ri_NF 1   /**< Entries in memsearch64ri_f. */
#define k_bitmapsearch8_NF 2   /**< Entries in bitmapsearch8_f. */
#define k_bitmapsearch16_NF 2  /**< Entries in bitmapsearch16_f. */
#define k_bitmapsearch32_NF 2  /**< Entries in bitmapsearch32_f. */
#define k_bitmapsearch64_NF 1  /**< Entries in bitmapsearch64_f. */
#define k_bitmapsearch8s_NF 1  /**< Entries in bitmapsearch8s_f. */
#define k_bitmapsearch16s_NF 1 /**< Entries in bitmapsearch16s_f. */
#define k_bitmapsearch32s_NF 1 /**< Entries in bitmapsearch32s_f. */
#define k_bitmapsearch64s_NF 1 /**< Entries in bitmapsearch64s_f. */
#define k_bitmapsearch8r_NF 2  /**< Entries in bitmapsearch8r_f. */
#define k_bitmapsearch16r_NF 1 /**< Entries in bitmapsearch16r_f. */
#define k_bitmapsearch32r_NF 1 /**< Entries in bitmapsearch32r_f. */
#define k_bitmapsearch64r_NF 1 /**< Entries in bitmapsearch64r_f. */
#define k_ChkSum32_NF 3        /**< Entries in ChkSum32_f. */
/** @} */

/** Declares one family: the table `slot_f` (`k_slot_NF` constant entries;
 * calling an entry selects and caches nothing), the slot `slot` itself (call
 * the primitive through it; written by its selector with one pointer-sized
 * store) and the selector `Init_slot` (the slot's initial value; storing it
 * back re-arms the slot, so that its next call selects again; never call it
 * yourself).
 * @param slot the family's slot name, e.g. memsearch16; its function type
 *             `t_slot` and count `k_slot_NF` must be declared. */
/* NOLINTBEGIN(bugprone-macro-parentheses): slot is pasted into names. */
#define ZEPMEM_FAMILY(slot)                               \
  extern ZEP_API t_##slot *const slot##_f[k_##slot##_NF]; \
  extern ZEP_API t_##slot *slot;                          \
  ZEP_API t_##slot Init_##slot;
/* NOLINTEND(bugprone-macro-parentheses) */
/** @} */

/** @addtogroup zepmem_fill
 * @{ */
/** @name memset8
 * 8-bit fill. */
/** @{ */
/** The memset8 family (8-bit fill; timing selector): the table memset8_f = {[0] memset8_gen, [1]
 * memset8_1 (rep stosb), [2] memset8_2 (assembly loop), [3] memset8_sse (SSE2)}, the slot memset8
 * of type t_memset8 *, through which the primitive is called, and its selector Init_memset8, the
 * slot's initial value. */
ZEPMEM_FAMILY(memset8)
/** @} */
/** @name memset16
 * 16-bit fill. */
/** @{ */
/** The memset16 family (16-bit fill; timing selector): the table memset16_f = {[0] memset16_gen,
 * [1] memset16_1 (rep stosw), [2] memset16_2 (assembly loop)}, the slot memset16 of type t_memset16
 * *, through which the primitive is called, and its selector Init_memset16, the slot's initial
 * value. */
ZEPMEM_FAMILY(memset16)
/** @} */
/** @name memset32
 * 32-bit fill. */
/** @{ */
/** The memset32 family (32-bit fill; timing selector): the table memset32_f = {[0] memset32_gen,
 * [1] memset32_1 (rep stosl), [2] memset32_2 (assembly loop)}, the slot memset32 of type t_memset32
 * *, through which the primitive is called, and its selector Init_memset32, the slot's initial
 * value. Its selector clears its scratch block itself; every other timing selector clears its block
 * through this slot. */
ZEPMEM_FAMILY(memset32)
/** @} */
/** @name memset64
 * 64-bit fill. */
/** @{ */
/** The memset64 family (64-bit fill; timing selector): the table memset64_f = {[0] memset64_gen,
 * [1] memset64_1 (rep stosq), [2] memset64_2 (assembly loop), [3] memset64_mmx (MMX)}, the slot
 * memset64 of type t_memset64 *, through which the primitive is called, and its selector
 * Init_memset64, the slot's initial value. */
ZEPMEM_FAMILY(memset64)
/** @} */
/** @} */

/** @addtogroup zepmem_search
 * @{ */
/** @name memsearch8
 * 8-bit value search. */
/** @{ */
/** The memsearch8 family (8-bit value search; timing selector): the table memsearch8_f = {[0]
 * membyte_gen, [1] membyte_1 (repne scasb), [2] membyte_2 (assembly loop), [3] membyte_sse (SSE2)},
 * the slot memsearch8 of type t_memsearch8 *, through which the primitive is called, and its
 * selector Init_memsearch8, the slot's initial value. */
ZEPMEM_FAMILY(memsearch8)
/** @} */
/** @name memsearch16
 * 16-bit value search. */
/** @{ */
/** The memsearch16 family (16-bit value search; timing selector): the table memsearch16_f = {[0]
 * memshort_gen, [1] memshort_1 (repne scasw), [2] memshort_2 (assembly loop), [3] memshort_sse
 * (SSE2)}, the slot memsearch16 of type t_memsearch16 *, through which the primitive is called, and
 * its selector Init_memsearch16, the slot's initial value. */
ZEPMEM_FAMILY(memsearch16)
/** @} */
/** @name memsearch32
 * 32-bit value search. */
/** @{ */
/** The memsearch32 family (32-bit value search; timing selector): the table memsearch32_f = {[0]
 * memint_gen, [1] memint_1 (repne scasl), [2] memint_2 (assembly loop), [3] memint_sse (SSE2)}, the
 * slot memsearch32 of type t_memsearch32 *, through which the primitive is called, and
 * its selector Init_memsearch32, the slot's initial value. */
ZEPMEM_FAMILY(memsearch32)
/** @} */
/** @name memsearch64
 * 64-bit value search. */
/** @{ */
/** The memsearch64 family (64-bit value search; timing selector): the table memsearch64_f = {[0]
 * memlong_gen}, the slot memsearch64 of type t_memsearch64 *, through which the primitive is
 * called, and its selector Init_memsearch64, the slot's initial value. */
ZEPMEM_FAMILY(memsearch64)
/** @} */
/** @} */

/** @addtogroup zepmem_positions
 * @{ */
/** @name memsearch8a
 * all positions of a byte. */
/** @{ */
/** The memsearch8a family (all positions of a byte; timing selector): the table memsearch8a_f =
 * {[0] memsearch8a_gen, [1] memsearch8a_sse (SSE2)}, the slot memsearch8a of type t_memsearch8a *,
 * through which the primitive is called, and its selector Init_memsearch8a, the slot's initial
 * value. */
ZEPMEM_FAMILY(memsearch8a)
/** @} */
/** @} */

/** @addtogroup zepmem_lengths
 * @{ */
/** @name memlen8
 * length of an 8-bit string. */
/** @{ */
/** The memlen8 family (length of an 8-bit string; first-entry selector): the table memlen8_f = {[0]
 * memlen8_gen}, the slot memlen8 of type t_memlen8 *, through which the primitive is called, and
 * its selector Init_memlen8, the slot's initial value. */
ZEPMEM_FAMILY(memlen8)
/** @} */
/** @name memlen16
 * length of a 16-bit string. */
/** @{ */
/** The memlen16 family (length of a 16-bit string; first-entry selector): the table memlen16_f =
 * {[0] memlen16_gen}, the slot memlen16 of type t_memlen16 *, through which the primitive is
 * called, and its selector Init_memlen16, the slot's initial value. */
ZEPMEM_FAMILY(memlen16)
/** @} */
/** @name memlen32
 * length of a 32-bit string. */
/** @{ */
/** The memlen32 family (length of a 32-bit string; first-entry selector): the table memlen32_f =
 * {[0] memlen32_gen}, the slot memlen32 of type t_memlen32 *, through which the primitive is
 * called, and its selector Init_memlen32, the slot's initial value. */
ZEPMEM_FAMILY(memlen32)
/** @} */
/** @name memlen64
 * length of a 64-bit string. */
/** @{ */
/** The memlen64 family (length of a 64-bit string; first-entry selector): the table memlen64_f =
 * {[0] memlen64_gen}, the slot memlen64 of type t_memlen64 *, through which the primitive is
 * called, and its selector Init_memlen64, the slot's initial value. */
ZEPMEM_FAMILY(memlen64)
/** @} */
/** @} */

/** @addtogroup zepmem_substring
 * @{ */
/** @name StrnStr
 * bounded substring search. */
/** @{ */
/** The StrnStr family (bounded substring search; first-entry selector): the table StrnStr_f = {[0]
 * strnstr_gen}, the slot StrnStr of type t_StrnStr *, through which the primitive is called, and
 * its selector Init_StrnStr, the slot's initial value. */
ZEPMEM_FAMILY(StrnStr)
/** @} */
/** @} */

/** @addtogroup zepmem_range
 * @{ */
/** @name memsearch8r
 * 8-bit unsigned range search. */
/** @{ */
/** The memsearch8r family (8-bit unsigned range search; timing selector): the table memsearch8r_f =
 * {[0] mem8br_gen, [1] mem8br_sse (SSE2)}, the slot memsearch8r of type t_memsearch8r *, through
 * which the primitive is called, and its selector Init_memsearch8r, the slot's initial value. */
ZEPMEM_FAMILY(memsearch8r)
/** @} */
/** @name memsearch16r
 * 16-bit unsigned range search. */
/** @{ */
/** The memsearch16r family (16-bit unsigned range search; timing selector): the table
 * memsearch16r_f = {[0] mem16br_gen}, the slot memsearch16r of type t_memsearch16r *, through which
 * the primitive is called, and its selector Init_memsearch16r, the slot's initial value. */
ZEPMEM_FAMILY(memsearch16r)
/** @} */
/** @name memsearch32r
 * 32-bit unsigned range search. */
/** @{ */
/** The memsearch32r family (32-bit unsigned range search; timing selector): the table
 * memsearch32r_f = {[0] mem32br_gen}, the slot memsearch32r of type t_memsearch32r *, through which
 * the primitive is called, and its selector Init_memsearch32r, the slot's initial value. */
ZEPMEM_FAMILY(memsearch32r)
/** @} */
/** @name memsearch64r
 * 64-bit unsigned range search. */
/** @{ */
/** The memsearch64r family (64-bit unsigned range search; timing selector): the table
 * memsearch64r_f = {[0] mem64br_gen}, the slot memsearch64r of type t_memsearch64r *, through which
 * the primitive is called, and its selector Init_memsearch64r, the slot's initial value. */
ZEPMEM_FAMILY(memsearch64r)
/** @} */
/** @name memsearch8ri
 * 8-bit signed range search. */
/** @{ */
/** The memsearch8ri family (8-bit signed range search; timing selector): the table memsearch8ri_f =
 * {[0] mem8bri_gen, [1] mem8bri_sse (SSE2)}, the slot memsearch8ri of type t_memsearch8ri *,
 * through which the primitive is called, and its selector Init_memsearch8ri, the slot's initial
 * value. */
ZEPMEM_FAMILY(memsearch8ri)
/** @} */
/** @name memsearch16ri
 * 16-bit signed range search. */
/** @{ */
/** The memsearch16ri family (16-bit signed range search; timing selector): the table
 * memsearch16ri_f = {[0] mem16bri_gen}, the slot memsearch16ri of type t_memsearch16ri *, through
 * which the primitive is called, and its selector Init_memsearch16ri, the slot's initial value. */
ZEPMEM_FAMILY(memsearch16ri)
/** @} */
/** @name memsearch32ri
 * 32-bit signed range search. */
/** @{ */
/** The memsearch32ri family (32-bit signed range search; timing selector): the table
 * memsearch32ri_f = {[0] mem32bri_gen}, the slot memsearch32ri of type t_memsearch32ri *, through
 * which the primitive is called, and its selector Init_memsearch32ri, the slot's initial value. */
ZEPMEM_FAMILY(memsearch32ri)
/** @} */
/** @name memsearch64ri
 * 64-bit signed range search. */
/** @{ */
/** The memsearch64ri family (64-bit signed range search; timing selector): the table
 * memsearch64ri_f = {[0] mem64bri_gen}, the slot memsearch64ri of type t_memsearch64ri *, through
 * which the primitive is called, and its selector Init_memsearch64ri, the slot's initial value. */
ZEPMEM_FAMILY(memsearch64ri)
/** @} */
/** @} */

/** @addtogroup zepmem_bitfield
 * @{ */
/** @name bitmapsearch8
 * 8-bit bit-field search. */
/** @{ */
/** The bitmapsearch8 family (8-bit bit-field search; first-entry selector): the table
 * bitmapsearch8_f = {[0] bitmapsearch8_gen, [1] bitmapsearch8_sse (SSE2, table only)}, the slot
 * bitmapsearch8 of type t_bitmapsearch8 *, through which the primitive is called, and its selector
 * Init_bitmapsearch8, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch8)
/** @} */
/** @name bitmapsearch16
 * 16-bit bit-field search. */
/** @{ */
/** The bitmapsearch16 family (16-bit bit-field search; first-entry selector): the table
 * bitmapsearch16_f = {[0] bitmapsearch16_gen, [1] bitmapsearch16_sse (SSE2, table only)}, the slot
 * bitmapsearch16 of type t_bitmapsearch16 *, through which the primitive is called, and its
 * selector Init_bitmapsearch16, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch16)
/** @} */
/** @name bitmapsearch32
 * 32-bit bit-field search. */
/** @{ */
/** The bitmapsearch32 family (32-bit bit-field search; first-entry selector): the table
 * bitmapsearch32_f = {[0] bitmapsearch32_gen, [1] bitmapsearch32_sse (SSE2, table only)}, the slot
 * bitmapsearch32 of type t_bitmapsearch32 *, through which the primitive is called, and its
 * selector Init_bitmapsearch32, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch32)
/** @} */
/** @name bitmapsearch64
 * 64-bit bit-field search. */
/** @{ */
/** The bitmapsearch64 family (64-bit bit-field search; first-entry selector): the table
 * bitmapsearch64_f = {[0] bitmapsearch64_gen}, the slot bitmapsearch64 of type t_bitmapsearch64 *,
 * through which the primitive is called, and its selector Init_bitmapsearch64, the slot's initial
 * value. */
ZEPMEM_FAMILY(bitmapsearch64)
/** @} */
/** @name bitmapsearch8s
 * 8-bit whole-value bit-field search. */
/** @{ */
/** The bitmapsearch8s family (8-bit whole-value bit-field search; first-entry selector): the table
 * bitmapsearch8s_f = {[0] bitmapsearch8s_gen}, the slot bitmapsearch8s of type t_bitmapsearch8s *,
 * through which the primitive is called, and its selector Init_bitmapsearch8s, the slot's initial
 * value. */
ZEPMEM_FAMILY(bitmapsearch8s)
/** @} */
/** @name bitmapsearch16s
 * 16-bit whole-value bit-field search. */
/** @{ */
/** The bitmapsearch16s family (16-bit whole-value bit-field search; first-entry selector): the
 * table bitmapsearch16s_f = {[0] bitmapsearch16s_gen}, the slot bitmapsearch16s of type
 * t_bitmapsearch16s *, through which the primitive is called, and its selector
 * Init_bitmapsearch16s, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch16s)
/** @} */
/** @name bitmapsearch32s
 * 32-bit whole-value bit-field search. */
/** @{ */
/** The bitmapsearch32s family (32-bit whole-value bit-field search; first-entry selector): the
 * table bitmapsearch32s_f = {[0] bitmapsearch32s_gen}, the slot bitmapsearch32s of type
 * t_bitmapsearch32s *, through which the primitive is called, and its selector
 * Init_bitmapsearch32s, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch32s)
/** @} */
/** @name bitmapsearch64s
 * 64-bit whole-value bit-field search. */
/** @{ */
/** The bitmapsearch64s family (64-bit whole-value bit-field search; first-entry selector): the
 * table bitmapsearch64s_f = {[0] bitmapsearch64s_gen}, the slot bitmapsearch64s of type
 * t_bitmapsearch64s *, through which the primitive is called, and its selector
 * Init_bitmapsearch64s, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch64s)
/** @} */
/** @name bitmapsearch8r
 * 8-bit bit-field range search. */
/** @{ */
/** The bitmapsearch8r family (8-bit bit-field range search; first-entry selector): the table
 * bitmapsearch8r_f = {[0] bitmapsearch8r_gen, [1] bitmapsearch8r_sse (SSE2, table only)}, the slot
 * bitmapsearch8r of type t_bitmapsearch8r *, through which the primitive is called, and its
 * selector Init_bitmapsearch8r, the slot's initial value. */
ZEPMEM_FAMILY(bitmapsearch8r)
/** @} */
/** @name bitmapsearch16r
 * 16-bit bit-field range search. */
/** @{ */
/** The bitmapsearch16r family (16-bit bit-field range search; first-entry selector): the table
 * bitmapsearch16r_f = {[0] bitmapsearch16r_gen}, the slot bitmapsearch16r of type t_bitmapsearch16r
 * *, through which the primitive is called, and its selector Init_bitmapsearch16r, the slot's
 * initial value. */
ZEPMEM_FAMILY(bitmapsearch16r)
/** @} */
/** @name bitmapsearch32r
 * 32-bit bit-field range search. */
/** @{ */
/** The bitmapsearch32r family (32-bit bit-field range search; first-entry selector): the table
 * bitmapsearch32r_f = {[0] bitmapsearch32r_gen}, the slot bitmapsearch32r of type t_bitmapsearch32r
 * *, through which the primitive is called, and its selector Init_bitmapsearch32r, the slot's
 * initial value. */
ZEPMEM_FAMILY(bitmapsearch32r)
/** @} */
/** @name bitmapsearch64r
 * 64-bit bit-field range search. */
/** @{ */
/** The bitmapsearch64r family (64-bit bit-field range search; first-entry selector): the table
 * bitmapsearch64r_f = {[0] bitmapsearch64r_gen}, the slot bitmapsearch64r of type t_bitmapsearch64r
 * *, through which the primitive is called, and its selector Init_bitmapsearch64r, the slot's
 * initial value. */
ZEPMEM_FAMILY(bitmapsearch64r)
/** @} */
/** @} */

/** @addtogroup zepmem_checksum
 * @{ */
/** @name ChkSum32
 * 32-bit word checksum. */
/** @{ */
/** The ChkSum32 family (32-bit word checksum; timing selector): the table ChkSum32_f = {[0]
 * ChkSum32_gen, [1] ChkSum32_1 (count-down loop), [2] ChkSum32_sse (SSE2)}, the slot ChkSum32 of
 * type t_ChkSum32 *, through which the primitive is called, and its selector Init_ChkSum32, the
 * slot's initial value. */
ZEPMEM_FAMILY(ChkSum32)
/** @} */
/** @} */

/** @addtogroup zepmem_substring
 * @{ */
/** Maps calls written for a bounded substring search onto the StrnStr slot.
 * @param a the haystack.
 * @param b the NUL-terminated needle.
 * @param c the bound n in bytes. */
#define strnstr(a, b, c) StrnStr(a, b, c)
/** @} */

/** @addtogroup zepmem_slots
 * @{ */
/** One handle through which any table with a member here can be read with
 * its function type, e.g. `((const u_zepmemFuncs *)memsearch16_f)->memsearch16[2]`.
 * Every member is an array of k_dmMax_NF entries, but only indexes below the
 * family's `k_<slot>_NF` may be read. memsearch8a, the lengths and StrnStr
 * have no member. */
typedef union {
  void *p[k_dmMax_NF];                            /**< Any table, untyped. */
  t_memset8 *memset8[k_dmMax_NF];                 /**< memset8_f. */
  t_memset16 *memset16[k_dmMax_NF];               /**< memset16_f. */
  t_memset32 *memset32[k_dmMax_NF];               /**< memset32_f. */
  t_memset64 *memset64[k_dmMax_NF];               /**< memset64_f. */
  t_memsearch8 *memsearch8[k_dmMax_NF];           /**< memsearch8_f. */
  t_memsearch16 *memsearch16[k_dmMax_NF];         /**< memsearch16_f. */
  t_memsearch32 *memsearch32[k_dmMax_NF];         /**< memsearch32_f. */
  t_memsearch64 *memsearch64[k_dmMax_NF];         /**< memsearch64_f. */
  t_memsearch8r *memsearch8r[k_dmMax_NF];         /**< memsearch8r_f. */
  t_memsearch16r *memsearch16r[k_dmMax_NF];       /**< memsearch16r_f. */
  t_memsearch32r *memsearch32r[k_dmMax_NF];       /**< memsearch32r_f. */
  t_memsearch64r *memsearch64r[k_dmMax_NF];       /**< memsearch64r_f. */
  t_memsearch8ri *memsearch8ri[k_dmMax_NF];       /**< memsearch8ri_f. */
  t_memsearch16ri *memsearch16ri[k_dmMax_NF];     /**< memsearch16ri_f. */
  t_memsearch32ri *memsearch32ri[k_dmMax_NF];     /**< memsearch32ri_f. */
  t_memsearch64ri *memsearch64ri[k_dmMax_NF];     /**< memsearch64ri_f. */
  t_bitmapsearch8 *bitmapsearch8[k_dmMax_NF];     /**< bitmapsearch8_f. */
  t_bitmapsearch16 *bitmapsearch16[k_dmMax_NF];   /**< bitmapsearch16_f. */
  t_bitmapsearch32 *bitmapsearch32[k_dmMax_NF];   /**< bitmapsearch32_f. */
  t_bitmapsearch64 *bitmapsearch64[k_dmMax_NF];   /**< bitmapsearch64_f. */
  t_bitmapsearch8s *bitmapsearch8s[k_dmMax_NF];   /**< bitmapsearch8s_f. */
  t_bitmapsearch16s *bitmapsearch16s[k_dmMax_NF]; /**< bitmapsearch16s_f. */
  t_bitmapsearch32s *bitmapsearch32s[k_dmMax_NF]; /**< bitmapsearch32s_f. */
  t_bitmapsearch64s *bitmapsearch64s[k_dmMax_NF]; /**< bitmapsearch64s_f. */
  t_bitmapsearch8r *bitmapsearch8r[k_dmMax_NF];   /**< bitmapsearch8r_f. */
  t_bitmapsearch16r *bitmapsearch16r[k_dmMax_NF]; /**< bitmapsearch16r_f. */
  t_bitmapsearch32r *bitmapsearch32r[k_dmMax_NF]; /**< bitmapsearch32r_f. */
  t_bitmapsearch64r *bitmapsearch64r[k_dmMax_NF]; /**< bitmapsearch64r_f. */
  t_ChkSum32 *ChkSum32[k_dmMax_NF];               /**< ChkSum32_f. */
} u_zepmemFuncs;

/** Does nothing: the slots hold their selectors from load on and need no
 * initialisation. Exists for callers that expect an initialiser.
 * @return 0, whether or not any slot was selected. */
ZEP_API int zepmem_init(void);
/** @} */

/** @defgroup zepmem_sets Unique-value arrays
 * @brief Sets of distinct values in a caller-owned block: SetAdd8 ..
 * SetAdd64.
 *
 * A set is kept by the caller as (array, count, capacity), starting at
 * (NULL, 0, 0). Each add looks for the value among the count elements
 * through the value-search slot of the same width (memsearch8 ..
 * memsearch64) and appends it when it is new, growing the block with
 * `realloc` by 512 elements when it is full. The block belongs to the
 * caller, who releases it with `free`. Calls on one set must be serialised;
 * calls on different sets may run on different threads.
 * @{ */

/** @name Adding a value
 * SetAdd8 .. SetAdd64, one per element width. */
/** @{ */
/** Adds value to a set of distinct values and gives its index. Each width
 * (SetAdd8, SetAdd16, SetAdd32, SetAdd64) has the same contract.
 * @param array the caller's pointer to the set's block (NULL for an empty
 *              set); not null. It is moved when the block grows.
 * @param value the value to add, at the set's element width.
 * @param count the caller's number of values in the set; not null. It grows
 *              by one when value is new.
 * @param capacity the caller's number of elements the block holds; not null.
 *                 It grows by 512 when the block does.
 * @return the index of value in the set (existing or new), or 0xFFFFFFFF
 *         when a new value cannot be stored (the block cannot grow, or the
 *         membership search's first selection cannot allocate its scratch
 *         block); then nothing has changed. A value already present is
 *         found without any allocation. */
ZEP_API u32 SetAdd8(Byte **array, Byte value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd16(Word **array, Word value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd32(u32 **array, u32 value, u32 *count, u32 *capacity);
ZEP_API u32 SetAdd64(u64 **array, u64 value, u32 *count, u32 *capacity);
/** @} */
/** @} */

/** @} */

ZEP_END_DECLS

#endif
