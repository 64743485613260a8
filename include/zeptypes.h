// SPDX-License-Identifier: MIT
/** @file zeptypes.h
 * @brief The basic integer types and single-bit masks shared by every zep
 * header, and the macros that mark the public names. Valid C11 and C++.
 * @ingroup zeptypes */
#ifndef ZEPTYPES_H
#define ZEPTYPES_H

#include <stdint.h>

/** @defgroup zeptypes zeptypes: basic types and bit masks
 * @brief `Byte`, `Word`, `u32`, `u64` and the masks `b0` .. `b31`, which every
 * other header includes.
 *
 * The masks are macros with one- to three-character names: never name a
 * variable, a parameter or a member `b0` .. `b31` in code that includes a
 * zep header.
 * @{ */

typedef uint8_t Byte;  /**< Unsigned 8-bit integer. */
typedef uint16_t Word; /**< Unsigned 16-bit integer. */
typedef uint32_t u32;  /**< Unsigned 32-bit integer. */
typedef uint64_t u64;  /**< Unsigned 64-bit integer. */

/** @name Single-bit masks
 * `bN` is 1 shifted left by N, an `unsigned int`: `b0` = 0x00000001 ..
 * `b31` = 0x80000000. */
/** @{ */
/** Single-bit mask: `bN` is bit N set (1u << N), for N = 0 .. 31. */
#define b0 0x00000001u
#define b1 0x00000002u
#define b2 0x00000004u
#define b3 0x00000008u
#define b4 0x00000010u
#define b5 0x00000020u
#define b6 0x00000040u
#define b7 0x00000080u
#define b8 0x00000100u
#define b9 0x00000200u
#define b10 0x00000400u
#define b11 0x00000800u
#define b12 0x00001000u
#define b13 0x00002000u
#define b14 0x00004000u
#define b15 0x00008000u
#define b16 0x00010000u
#define b17 0x00020000u
#define b18 0x00040000u
#define b19 0x00080000u
#define b20 0x00100000u
#define b21 0x00200000u
#define b22 0x00400000u
#define b23 0x00800000u
#define b24 0x01000000u
#define b25 0x02000000u
#define b26 0x04000000u
#define b27 0x08000000u
#define b28 0x10000000u
#define b29 0x20000000u
#define b30 0x40000000u
#define b31 0x80000000u
/** @} */

/** @def ZEP_API
 * Marks the library's public names (default visibility); everything else in
 * the shared object stays hidden. Empty for compilers other than GCC and
 * clang. */
#if defined(__GNUC__)
#define ZEP_API __attribute__((visibility("default")))
#else
#define ZEP_API
#endif

/** @def ZEP_BEGIN_DECLS
 * Opens a block of declarations with C linkage (`extern "C" {` in C++,
 * nothing in C). */
/** @def ZEP_END_DECLS
 * Closes the block that ::ZEP_BEGIN_DECLS opened. */
#ifdef __cplusplus
#define ZEP_BEGIN_DECLS extern "C" {
#define ZEP_END_DECLS }
#else
#define ZEP_BEGIN_DECLS
#define ZEP_END_DECLS
#endif

/** @} */

#endif
