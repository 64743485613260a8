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

/* Standard alphabet with "=" padding, no line breaks; at most 65535 bytes or
 * characters per call. */

/* Encodes len bytes into out, NUL-terminated, never writing past cap bytes
 * (cap counts the NUL). Gives the characters written, NUL not counted. Output
 * that runs out of room ends early, possibly inside a group and unpadded; the
 * whole encoding (4 * ceil(len / 3) characters) fits when cap exceeds it by 3.
 * cap 1..3 or len 0 write only the NUL; cap 0 or null out write nothing. */
ZEP_API u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap);
/* Decodes at most len characters of text into at most cap bytes, stopping at
 * the first character outside the alphabet ("=", NUL, blank). Gives the
 * complete bytes decoded; no NUL is written and padding is not checked. */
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
/* Processors online. */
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
