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

/* Texts are NUL-terminated UTF-8; no function reads past the terminating NUL.
 * Sizes and positions are in bytes, counts in characters. */

/* UTF-8 form of code (0 gives ""), in a static 4-byte buffer valid until the next call. */
ZEP_API char *zeptool_GetUTF8_16(Word code);
/* Characters in s, sized by the leading 1 bits of each lead byte; 0 for null or empty s. */
ZEP_API u32 zeptool_UTF8len(const char *s);
/* Characters of s that begin within its first n bytes (leading-ones sizes); 0 for null s. */
ZEP_API u32 zeptool_UTF8lenN(const char *s, u32 n);
/* Bytes of the first count characters of s (leading-ones sizes), at most strlen(s); 0 for null. */
ZEP_API u32 zeptool_UTF8size(const char *s, u32 count);
/* Size 1..4 of the character whose lead byte p points at (1 for a non-lead byte); p not null. */
ZEP_API short zeptool_UTF8charSize(const char *p);
/* Index where the character before byte index pos begins; 0 also when none is found. */
ZEP_API u32 zeptool_UTF8prevChr(const char *s, u32 pos);
/* Index of the character after the one at pos (may exceed len if cut short); len if pos >= len. */
ZEP_API u32 zeptool_UTF8nextChr(const char *s, u32 pos, u32 len);
/* Byte offset after the first n characters of s; n must not exceed the characters in s. */
ZEP_API u32 zeptool_UTF8skipChr(const char *s, u32 n);
/* Code point at *cursor, which moves past it (past the NUL at the end, returning 0); on an
 * invalid or truncated sequence, or a null cursor, 0 and the cursor stays. Overlong forms,
 * surrogates and values up to 0x1FFFFF are returned as decoded. */
ZEP_API u32 zeptool_UTF8toUC(const char **cursor);
/* Lower-case copy of src into dst (size bytes, NUL included): A-Z and the accented Latin-1
 * letters become a-z, other bytes are copied; nothing is written for null or size <= 1. */
ZEP_API void zeptool_UTF8ToLower(char *dst, const char *src, Word size);
/* Letters and digits of src, lower case and unaccented, into dst (size bytes, NUL included).
 * steps (null or size + 1 entries) gets the source bytes consumed per output byte, then the
 * bytes dropped after the last one and a 0. Nothing is written for null or size <= 1. */
ZEP_API void zeptool_CleanUTF8ToLower(char *dst, const char *src, Word *steps, Word size);
/* Whether the cleaned pattern occurs in the cleaned text (blind to case, the folded accents
 * and all but letters and digits): 0 found, 1 not (always when the pattern has more bytes),
 * -1 for a null or empty argument or texts whose lengths together exceed 65022 bytes, -32
 * when the search buffer cannot grow. */
ZEP_API int zeptool_UTF8strstr(const char *text, const char *pattern);
/* Byte-wise tolower copy of src into dst (size bytes, NUL included; 0 writes nothing). */
ZEP_API void ToLower(char *dst, const char *src, Word size);

/* ==== single-byte code pages ================================================ */

/* The four converters return a shared buffer that the next conversion overwrites (and may
 * move); null only when it cannot be allocated. A null or empty s gives "". Bytes that no
 * longer fit when the buffer cannot grow are left out. len <= 0: no limit. */

/* UTF-8 to ISO 8859-1 for at most len characters; "_" for what Latin-1 lacks; crlf != 0 turns
 * LF into CR LF. An invalid UTF-8 sequence ends the text. */
ZEP_API char *zeptool_UTF8toISO8859_1(const char *s, int len, Byte crlf);
/* ISO 8859-1 to UTF-8 for at most len bytes; CR LF becomes LF, 0x80-0x9F become "_". */
ZEP_API char *zeptool_ISO8859_1toUTF8(const char *s, int len);
/* UTF-8 to Windows-1252 for at most len characters; "_" for what it lacks; LF becomes CR LF.
 * An invalid UTF-8 sequence ends the text. */
ZEP_API char *zeptool_UTF8toCP1252(const char *s, int len);
/* Windows-1252 to UTF-8 for at most len bytes; CR LF becomes LF, the 5 unused bytes "_". */
ZEP_API char *zeptool_CP1252toUTF8(const char *s, int len);

/* ==== Base64 ================================================================ */

/* ==== numbers, hex and network addresses ==================================== */

/* ==== buffers, program identity and system information ====================== */

ZEP_END_DECLS

#endif
