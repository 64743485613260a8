// SPDX-License-Identifier: MIT
/** @file zepbits.h
 * @brief Bit strings and low-bit mask builders. Valid C11 and C++.
 * @ingroup zepbits */
#ifndef ZEPBITS_H
#define ZEPBITS_H

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/** @defgroup zepbits zepbits: bit strings and masks
 * @brief Single bits of bit strings, bit counting and removal, and the
 * low-bit mask builders that the bit-field searches use.
 *
 * A bit string is an array of `Byte`s with a separate length n in bits; bit i
 * lives in byte i / 8 at position i mod 8 (0 = least significant). The caller
 * owns the array, which must hold at least (n + 7) / 8 bytes; the functions
 * allocate nothing and keep no state. Index comparisons are unsigned; -2
 * always means i >= n, and the string is then untouched. The functions that
 * change bits do a plain read-modify-write of one byte: threads that change
 * bits of the same byte at once must synchronise outside them.
 * @{ */

/** Entry k is 2^k - 1, the mask of the k bits below position k of a byte
 * (0x00, 0x01, 0x03, .. 0x7F). Constant, for the life of the process. */
extern ZEP_API const Byte wexbits_BitMask1[8];

/** Sets bit i of a bit string.
 * @param b the bit string; not null when i < n (only byte b[i / 8] is read
 *          and written).
 * @param i the index of the bit.
 * @param n the length of the string in bits.
 * @return 0, or -2 when i >= n (nothing is touched). */
ZEP_API int bitset(Byte *b, u32 i, u32 n);
/** Clears bit i of a bit string.
 * @param b the bit string; not null when i < n (only byte b[i / 8] is read
 *          and written).
 * @param i the index of the bit.
 * @param n the length of the string in bits.
 * @return 0, or -2 when i >= n (nothing is touched). */
ZEP_API int bitclr(Byte *b, u32 i, u32 n);
/** Reads bit i of a bit string.
 * @param b the bit string; not null when i < n (only byte b[i / 8] is read).
 * @param i the index of the bit.
 * @param n the length of the string in bits.
 * @return the bit as 0 or 1, or -2 when i >= n (not a bit value: test for
 *         it before using the result as one). */
ZEP_API int bitchk(const Byte *b, u32 i, u32 n);
/** Removes bit i and moves every bit above it one index down: index k
 * (i <= k <= n - 2) then holds the old bit k + 1, the bits below i keep their
 * values, and the string is one bit shorter (what index n - 1 then holds is
 * unspecified).
 * @param b the bit string; not null when i < n. Only the bytes b[i / 8] ..
 *          b[(n - 1) / 8] are read and written.
 * @param i the index of the bit to remove.
 * @param n the length of the string in bits before the removal.
 * @return 0, or -2 when i >= n (nothing is touched). */
ZEP_API int bitrr(Byte *b, u32 i, u32 n);
/** Counts the 1 bits of a bit string. A partial last byte is counted whole,
 * including its bits at indices n and above.
 * @param b the bit string, read only; may be null.
 * @param n the length of the string in bits.
 * @return the number of 1 bits; 0 for a null b or n 0. */
ZEP_API u32 bitcnt(const Byte *b, u32 n);
/** The 32-bit mask of the w low bits.
 * @param w the width in bits.
 * @return 2^w - 1 for w in 1..32 (bitmsk(32) is 0xFFFFFFFF), else 0. */
ZEP_API u32 bitmsk(Byte w);
/** The 64-bit mask of the w low bits.
 * @param w the width in bits.
 * @return 2^w - 1 for w in 1..64 (bitmsk64(64) has all bits set), else 0. */
ZEP_API u64 bitmsk64(Byte w);

/** @} */

ZEP_END_DECLS

#endif
