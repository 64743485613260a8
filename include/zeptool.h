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
/* Packed 16-bit date: days since 1900-01-01 (0) up to 2079-06-06 (65535).
 * Packed 16-bit time: h * 1800 + m * 30 + s / 2. Packed 32-bit time:
 * h * 36000000 + m * 600000 + s * 10000 + ten-thousandths. Value kind 2 picks
 * the 16-bit packed form, kind 5 the time_t (32-bit) form. Gregorian calendar. */

/* Days in month (1..12) of year, leap years counted; 0 for any other month. */
ZEP_API Byte zeptool_GetMonthDays(Byte month, Word year);
/* Week day (0 = Sunday .. 6) of a date from 1700 on; -1 for a month outside
 * 1..12, day 0 or above 31, or a year below 1700 (day not checked against the month). */
ZEP_API int8_t zeptool_GetWeekDay(Byte day, Byte month, Word year);
/* Given that day of month/year falls on week day wd (0..6, any numbering), the
 * week day of the 1st plus 1 (1..7), and in *rows (if not null) the week rows
 * the month fills; 0 for an impossible date or wd above 6. */
ZEP_API Byte zeptool_GetFirstMonthDayWeekDay(Byte month, Word year, Byte day, Byte wd, Byte *rows);
/* Decodes packed date v into day, month and year (all three pointers non-null); gives 0. */
ZEP_API int zeptool_GetDate16bComp(Word v, Word *day, Word *month, Word *year);
/* Local midnight (DST taken as off) of packed date v into *t: 0; v = 0 stores 0
 * and gives 1; -1 for a null t; -2 (storing -1) when mktime fails. */
ZEP_API int zeptool_GetDate16b2uDT(Word v, time_t *t);
/* Kind 2: the days since 1900-01-01 (1900..2127; above 65535 after 2079-06-06);
 * kind 5: the time_t of local midnight (1970 on, -1 when mktime fails);
 * 0 for an impossible date, a year out of range or another kind. */
ZEP_API int64_t zeptool_ComposeDate(Byte kind, Byte day, Byte month, Word year);

/* ==== date and time texts ================================================= */

/* ==== RFC 1123 dates ======================================================= */

/* *t as "Sun, 06 Nov 1994 08:49:37 GMT" in a static buffer; null (buffer kept)
 * for a null t, a time gmtime_r cannot break down or a year outside 0..9999. */
ZEP_API char *zeptool_GetRFC1123Date(const time_t *t);
/* Reads the fixed-width form (fields by position; separators and zone name
 * not checked) into *t: 0; -1 for a null argument, storing nothing; 1 to 7
 * (storing 0) for the first bad or missing field: week day, day (above 31),
 * month, year (outside 1900..2037), hour (above 23), minute (above 59),
 * second (above 60), a number position without a digit counting as bad;
 * -2 (storing -1) when mktime fails. */
ZEP_API int zeptool_GetFromRFC1123Date(const char *text, time_t *t);

/* ==== UTF-8 text =========================================================== */

/* ==== single-byte code pages ================================================ */

/* ==== Base64 ================================================================ */

/* ==== numbers, hex and network addresses ==================================== */

/* ==== buffers, program identity and system information ====================== */

ZEP_END_DECLS

#endif
