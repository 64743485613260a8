/* zeptool.h: the utility toolkit: clock and size texts, calendar and date
 * texts, RFC 1123 dates, UTF-8 and code pages, Base64, numbers and addresses,
 * scratch buffers, program identity and system figures.
 *
 * Texts returned as char * live in buffers owned by the toolkit (static
 * buffers, or module-owned heap blocks that are never freed): the caller never
 * frees them, and each stays valid until the next call of the same function
 * (ring texts: until eight further ring slots have been handed out). None of
 * the text functions is safe on several threads at once. Valid C11 and C++. */
#ifndef ZEPTOOL_H
#define ZEPTOOL_H

#include <stddef.h>
#include <sys/time.h>
#include <time.h>

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/* ==== clock, durations and size texts ==================================== */

/* Wall-clock microseconds since the epoch; take differences of two readings. */
ZEP_API u64 zeptool_GetuT(void);
/* Compact duration of secs seconds, e.g. "1d0h05m" (shares a buffer with GetuTs). */
ZEP_API char *zeptool_GetTs(u32 secs);
/* Compact duration of us microseconds, e.g. "1.50s" (shares a buffer with GetTs). */
ZEP_API char *zeptool_GetuTs(u32 us);
/* Compact duration of a struct timeval, e.g. "1m1.50s" (raw ms after the point). */
ZEP_API char *zeptool_GetTV(const struct timeval *tv);
/* Byte count as at most 5 characters with binary units, e.g. "9.7K", " 97M". */
ZEP_API char *zeptool_GetSizeS64(u64 n);
/* The same text as zeptool_GetSizeS64 gives for n. */
ZEP_API char *zeptool_GetSizeS32(u32 n);

/* ==== calendar arithmetic and packed dates =============================== */

/* ==== date and time texts ================================================= */

/* ==== RFC 1123 dates ======================================================= */

/* ==== UTF-8 text =========================================================== */

/* ==== single-byte code pages ================================================ */

/* ==== Base64 ================================================================ */

/* ==== numbers, hex and network addresses ==================================== */

/* Cursor readers: cursor points to a text pointer; on success it is moved to
 * the first character not consumed, on failure it stays where it was. */

/* Skips non-digits, then reads 0..255 ('007' is 7). 0 with the cursor at the
 * NUL when no digit is left; -1 for a null cursor or text; -2 (cursor
 * unmoved) for a number above 255. */
ZEP_API int16_t zeptool_GetNum8(const char **cursor);
/* Moves the cursor over every character found in set (NUL-terminated); a null
 * cursor, text or set does nothing. */
ZEP_API void zeptool_SkipSpc(const char **cursor, const char *set);
/* Skips blanks and tabs, reads an optional sign and decimal digits. Gives 0
 * for "0", for no digits (cursor after the blanks and sign) and for a value
 * above 2147483647 (cursor unmoved); a null cursor or text gives 0. */
ZEP_API int zeptool_GetNum(const char **cursor);

/* ==== buffers, program identity and system information ====================== */

ZEP_END_DECLS

#endif
