/* zepbits.h: bit strings and low-bit mask builders.
 * A bit string is an array of Bytes with a separate length n in bits; bit i
 * lives in byte i / 8 at position i mod 8 (0 = least significant). Index
 * comparisons are unsigned; -2 means i >= n and the string is untouched.
 * Valid C11 and C++. */
#ifndef ZEPBITS_H
#define ZEPBITS_H

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/* Entry k is 2^k - 1, the mask of the k bits below position k of a byte. */
extern ZEP_API const Byte wexbits_BitMask1[8];

ZEP_API int bitset(Byte *b, u32 i, u32 n);       /* sets bit i: 0, or -2 */
ZEP_API int bitclr(Byte *b, u32 i, u32 n);       /* clears bit i: 0, or -2 */
ZEP_API int bitchk(const Byte *b, u32 i, u32 n); /* bit i as 0 or 1, or -2 */
/* Removes bit i and moves every bit above it one index down (the string is
 * then one bit shorter); touches only bytes b[i/8] .. b[(n-1)/8]: 0, or -2. */
ZEP_API int bitrr(Byte *b, u32 i, u32 n);
/* Number of 1 bits; a partial last byte is counted whole. 0 for null or n 0. */
ZEP_API u32 bitcnt(const Byte *b, u32 n);
ZEP_API u32 bitmsk(Byte w);   /* 2^w - 1 for w in 1..32, else 0 */
ZEP_API u64 bitmsk64(Byte w); /* 2^w - 1 for w in 1..64, else 0 */

ZEP_END_DECLS

#endif
