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
/* Compact duration of a struct timeval, e.g. "1m1.50s" (raw ms after the point); tv not null. */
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
/* Time styles: 1 hh:mm, 2 hh:mm:ss, 3 hh:mm:ss.ffff, 4 hhmmss, 5 h:mm:ss and
 * 6 m:ss of the whole value taken as seconds. Date styles: 1 m/d/yyyy,
 * 2 d/m/yyyy, 3 yyyy/m/d, 4 yyyymmdd; 9, 10, 11 as 1, 2, 3 with two year
 * digits. A value of 0 prints the style's placeholder of dashes. */

/* 32-bit packed time t in time style 1..6; other styles give "". */
ZEP_API char *zeptool_GetTime32b(u32 t, Byte style);
/* 16-bit packed time v in time style 1..6 (style 3 shows .0000); other styles give "". */
ZEP_API char *zeptool_GetTime16b(Word v, Byte style);
/* Packed date v in date style 1..4 or 9..11 (other styles give ""); v = 0
 * gives the placeholder of styles 1..4, else "--/--/--" (style 0: ""). */
ZEP_API char *zeptool_GetDate16b(Word v, Byte style);
/* Local date and time of *t: date style (plus 0x10 for no separator), then a
 * blank ("-" when both styles are 4), then time style 1 h:mm, 2 h:mm:ss or
 * 4 hhmmss; *t <= 0 or a failed conversion prints placeholders; a null t or
 * both styles 0 give "". */
ZEP_API char *zeptool_GetuDateTime(const time_t *t, Byte dstyle, Byte tstyle);
/* Parses "m:s" or "h:m:s", each optionally with ".f" or ",f" (ten-thousandths),
 * into a packed time of kind 2 or 5; 0 when refused (also midnight). */
ZEP_API u32 zeptool_GetTimeV(const char *text, Byte kind);
/* Parses three numbers with one separator into zeptool_ComposeDate(kind, ...);
 * order 1 m/d/y, 2 d/m/y, 3 y/m/d, 0 decides by the values (refusing
 * ambiguous texts and years below 100); 0 when refused. */
ZEP_API int64_t zeptool_GetDateV(const char *text, Byte kind, Byte order);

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
/* Index where the character before byte index pos begins; 0 also when none is found.
 * s not null; bytes below pos are read. */
ZEP_API u32 zeptool_UTF8prevChr(const char *s, u32 pos);
/* Index of the character after the one at pos (may exceed len if cut short); len if pos >= len.
 * s not null. */
ZEP_API u32 zeptool_UTF8nextChr(const char *s, u32 pos, u32 len);
/* Byte offset after the first n characters of s; s not null, and n must not exceed the
 * characters in s (the terminator is not looked for). */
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
/* Byte-wise tolower copy of src into dst (size bytes, NUL included; 0 writes nothing);
 * dst and src not null. */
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

/* Standard alphabet with "=" padding, no line breaks; at most 65535 bytes or
 * characters per call. */

/* Encodes len bytes into out, NUL-terminated, never writing past cap bytes
 * (cap counts the NUL). Gives the characters written, NUL not counted. Output
 * that runs out of room ends early, possibly inside a group and unpadded; the
 * whole encoding (4 * ceil(len / 3) characters) fits when cap exceeds it by 3.
 * cap 1..3, len 0 or null data write only the NUL; cap 0 or null out write nothing. */
ZEP_API u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap);
/* Decodes at most len characters of text into at most cap bytes, stopping at
 * the first character outside the alphabet ("=", NUL, blank). Gives the
 * complete bytes decoded; no NUL is written and padding is not checked. A null
 * text or out, len 0 or cap 0 give 0 and write nothing. */
ZEP_API u32 zeptool_DecodeB64(const char *text, Word len, Byte *out, Word cap);
/* 0 valid (the empty text too); 1 a character neither in the alphabet nor
 * "="; 2 an alphabet character after "="; -1 null. Looks at 65535 characters at
 * most; neither the length nor the number of "=" is checked. */
ZEP_API int zeptool_CheckB64(const char *text);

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

/* Two upper-case hex digits of b, in a static 3-byte buffer. */
ZEP_API char *zeptool_GetHex(Byte b);
/* Value 0..15 of a hex digit of either case; -1 for any other character. */
ZEP_API int16_t zeptool_GetHexDigit(char c);
/* Value of the one or two hex digits at p (later characters are ignored);
 * -1 for null, empty or a non-hex character. */
ZEP_API int zeptool_GetHexByte(const char *p);
/* 1 when the host stores the most significant byte first, else 0. */
ZEP_API Byte zeptool_BigEndian(void);
/* n in network byte order (its bytes swapped on a little-endian host). */
ZEP_API Word zeptool_htons(Word n);
/* n in host byte order. */
#define zeptool_ntohs(n) zeptool_htons(n)

/* IPv4 addresses are u32 values as they lie in memory: the first number of
 * the dotted text is the lowest byte. Ports are Words in network order. */

/* Strict dotted address: four parts of 0..255 separated by "." (an empty part
 * counts 0); what follows the fourth is ignored. 0 on any error, so "0.0.0.0"
 * and an error look alike. */
ZEP_API u32 zeptool_ReadIP(const char *s);
/* Lenient address with an optional ":port": four numbers of 0..255, anything
 * between them, missing ones 0 ("10.1" is 10.1.0.0). Stores *addr, and *port
 * when port is not null (0 without a positive port; the low 16 bits of a
 * larger one). 0 on success; -1 for null s or addr or a number above 255, with
 * nothing stored. */
ZEP_API int zeptool_inet_aton(const char *s, u32 *addr, Word *port);
/* "a.b.c.d" in a static 16-byte buffer. */
ZEP_API char *zeptool_GetIP(u32 addr);
/* "a.b.c.d:port" in a static 24-byte buffer; port in network byte order. */
ZEP_API char *zeptool_GetIPp(u32 addr, Word port);
/* Six hex digits RRGGBB as red + green * 256 + blue * 65536; 0 for a text of
 * three characters (not read); -1 for null, another length or a non-hex
 * digit ("#" is not accepted). */
ZEP_API int zeptool_GetHexRGB(const char *s);
/* Tax identifier: separators " \t-./", an optional letter, digits (with "."
 * and "," ignored, wrapping modulo 2^32), an optional letter. Stores *num and
 * letters[0] (prefix) and letters[1] (suffix), upper-cased ASCII or 0 when
 * absent. 0 on success; -1 for null arguments, an empty text or no digit,
 * with nothing stored. */
ZEP_API int zeptool_GetTaxID(const char *s, u32 *num, char *letters);
/* Prefix, number and suffix without separators ("X123Z") in a static 13-byte
 * buffer; letters of 0 are left out. The empty text for null letters or for
 * num 0 without letters. */
ZEP_API char *zeptool_GetTaxIDS(u32 num, const char *letters);

/* ==== buffers, program identity and system information ====================== */

#if defined(__GNUC__)
#define ZEPTOOL_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define ZEPTOOL_PRINTF_FORMAT(f, a)
#endif

/* Number of scratch-buffer ring slots: a ring text stays valid until this
 * many further slots have been handed out. The shared empty text that ring
 * functions give instead of a result is read-only. */
enum { k_zeptool_MinTxtB = 8 };

/* Hands out the next ring slot with room for at least *size bytes and stores
 * its capacity (a multiple of 512) in *size. Null for a null size, a size of
 * 0 or above 4294966784, or no memory (the ring is then unchanged). Never
 * free the block. */
ZEP_API char *zeptool_GetBuf(u32 *size);
/* printf-formatted text in a ring slot (a second slot when the text outgrows
 * the first); the shared empty text when out of memory. */
ZEP_API char *zeptool_Print(const char *format, ...) ZEPTOOL_PRINTF_FORMAT(1, 2);
/* n blanks in a ring slot; the shared empty text for 0 or out of memory. */
ZEP_API char *zeptool_Ident(Byte n);
/* A copy, in a ring slot, of field k (from 0) of text split at sep (sep NUL:
 * the whole text is field 0). The shared empty text for a null text, a
 * missing or empty field, a field of 32768 bytes or more, or out of memory. */
ZEP_API char *zeptool_GetTokenStr(const char *text, char sep, Word k);
/* Stores s with its terminator at list + pos in a list buffer of size bytes,
 * cut to fit. Gives the position after the terminator, or 0 for a null list
 * or s, a negative pos, or no room for one character and the terminator. */
ZEP_API int zeptool_AppendStr2StrList(char *list, const char *s, int pos, int size);
/* Makes the argument strings the program-name area: argv[0] and each later
 * string lying directly behind the previous one's terminator (at most 65535
 * bytes). Points argv[1..argc-1] at an empty text; read them before. Gives
 * the area's length; 0 for argc 0, -1 for a negative argc or a null argv or
 * argv[0], each changing nothing. */
ZEP_API int zeptool_PrepareProgName(int argc, char **argv);
/* Writes name, cut to the area, into the program-name area and clears the
 * rest; never writes outside the area. Gives the area's length: 0 before
 * zeptool_PrepareProgName or for a null name (nothing is written then). */
ZEP_API Word zeptool_SetProgName(const char *name);
/* Creates every missing directory of path ("a/b" and "a/b/" both make a and
 * a/b) with mode 0755. path must be writable: it is cut and restored in
 * place. 0 done; 1 failed, with a message on standard error; -1 null or
 * empty path. */
ZEP_API int zeptool_EnforceDir(char *path);
/* Replaces every "/" of text by a backslash, in place; null is ignored. */
ZEP_API void zeptool_Slash2BackSlash(char *text);
/* Exchanges the characters *a and *b; null pointers are ignored. */
ZEP_API void zeptool_SwapChr(char *a, char *b);
/* Processors online, or -1 when the system cannot tell. */
ZEP_API long zeptool_GetAvailCPUs(void);
/* Installed memory in pages of 4096 bytes, whatever the system's page size;
 * also refreshes the figures zeptool_GetAvailRAM uses. */
ZEP_API u64 zeptool_GetSysRAM(void);
/* Free memory, buffers and free swap in 4096-byte pages, as of the last
 * zeptool_GetSysRAM (which it calls when none has run). */
ZEP_API u64 zeptool_GetAvailRAM(void);
/* Seeds random() from /dev/urandom, or from the clock when that fails. */
ZEP_API void zeptool_Randomize(void);

ZEP_END_DECLS

#endif
