// SPDX-License-Identifier: MIT
/** @file zeptool.h
 * @brief The utility toolkit: clock and size texts, calendar and date texts,
 * RFC 1123 dates, UTF-8 and code pages, Base64, numbers and addresses,
 * scratch buffers, program identity and system figures. Valid C11 and C++.
 * @ingroup zeptool */
#ifndef ZEPTOOL_H
#define ZEPTOOL_H

#include <stddef.h>
#include <sys/time.h>
#include <time.h>

#include "zeptypes.h"

ZEP_BEGIN_DECLS

/** @defgroup zeptool zeptool: the utility toolkit
 * @brief Text, date, number and system routines with module-owned result
 * buffers.
 *
 * Texts returned as `char *` live in buffers owned by the toolkit (static
 * buffers, or module-owned heap blocks that are never freed): the caller
 * never frees them, and each stays valid until the next call of the same
 * function (ring texts: until k_zeptool_MinTxtB = 8 further ring slots have
 * been handed out), so copy what you keep. None of the text functions is
 * safe on several threads at once: serialise them or keep them on one
 * thread. Arrays the caller passes in stay the caller's. Names and letters
 * are read as plain ASCII, whatever the locale (ToLower() alone follows it).
 * @{ */

/** @defgroup zeptool_clock Clock, durations and size texts
 * @brief The microsecond clock and compact texts of durations and byte
 * counts.
 *
 * Each text lives in a static buffer of its function, valid until that
 * function's next call; zeptool_GetTs() and zeptool_GetuTs() share one.
 * @{ */

/** Reads the wall clock.
 * @return the microseconds since 1970-01-01 00:00:00 UTC; take differences
 *         of two readings for a duration. */
ZEP_API u64 zeptool_GetuT(void);
/** Compact text of a duration in seconds, e.g. "1d0h05m".
 * @param secs the duration in seconds.
 * @return the text, in a static buffer shared with zeptool_GetuTs() (valid
 *         until the next call of either); never null. */
ZEP_API char *zeptool_GetTs(u32 secs);
/** Compact text of a duration in microseconds, e.g. "1.50s".
 * @param us the duration in microseconds.
 * @return the text, in a static buffer shared with zeptool_GetTs() (valid
 *         until the next call of either); never null. */
ZEP_API char *zeptool_GetuTs(u32 us);
/** Compact text of a duration held in a struct timeval, e.g. "1m1.50s"
 * (the digits after the point are the raw milliseconds).
 * @param tv the duration; not null.
 * @return the text, in a static buffer of its own (valid until the next
 *         call); never null. */
ZEP_API char *zeptool_GetTV(const struct timeval *tv);
/** A byte count as at most 5 characters with binary units, e.g. "9.7K",
 * " 97M".
 * @param n the byte count.
 * @return the text, in a static buffer of its own (valid until the next
 *         call); never null. */
ZEP_API char *zeptool_GetSizeS64(u64 n);
/** The same text as zeptool_GetSizeS64() gives for n.
 * @param n the byte count.
 * @return the text, in a static buffer of its own (valid until the next
 *         call); never null. */
ZEP_API char *zeptool_GetSizeS32(u32 n);

/** @} */

/** @defgroup zeptool_calendar Calendar arithmetic and packed dates
 * @brief Month lengths, week days and the packed 16-bit date.
 *
 * Packed 16-bit date: days since 1900-01-01 (0) up to 2079-06-06 (65535).
 * Packed 16-bit time: h * 1800 + m * 30 + s / 2. Packed 32-bit time:
 * h * 36000000 + m * 600000 + s * 10000 + ten-thousandths. Value kind 2
 * picks the 16-bit packed form, kind 5 the time_t form (for times: the
 * 32-bit packed time). Gregorian calendar throughout.
 *
 * Local midnight, as kind 5 and zeptool_GetDate16b2uDT() compose it, is local
 * midnight with daylight-saving time taken as not in effect, where that
 * instant lies on the requested date; otherwise (a zone whose clock changes
 * at midnight, also where 00:00 does not exist because the clock jumps over
 * it) the first instant of that date in local time. A date the zone skips
 * altogether (Pacific/Apia 2011-12-30) gives the first instant after it.
 * @{ */

/** Days in a month.
 * @param month the month, 1..12.
 * @param year the year (leap years counted).
 * @return 28..31, or 0 for a month outside 1..12. */
ZEP_API Byte zeptool_GetMonthDays(Byte month, Word year);
/** Week day of a date from 1700 on. The day is not checked against the
 * month.
 * @param day the day of the month, 1..31.
 * @param month the month, 1..12.
 * @param year the year, 1700 or later.
 * @return 0 (Sunday) .. 6, or -1 for a month outside 1..12, day 0 or above
 *         31, or a year below 1700. */
ZEP_API int8_t zeptool_GetWeekDay(Byte day, Byte month, Word year);
/** Week day of the first of a month, given the week day of one of its days.
 * @param month the month, 1..12.
 * @param year the year.
 * @param day a day of that month.
 * @param wd the week day of that day, 0..6 in any numbering.
 * @param rows if not null, receives the number of week rows the month fills.
 * @return the week day of the 1st (in the numbering of wd) plus 1, i.e.
 *         1..7; 0 for an impossible date or wd above 6. */
ZEP_API Byte zeptool_GetFirstMonthDayWeekDay(Byte month, Word year, Byte day, Byte wd, Byte *rows);
/** Decodes a packed 16-bit date.
 * @param v the packed date.
 * @param day receives the day of the month; not null.
 * @param month receives the month; not null.
 * @param year receives the year; not null.
 * @return 0. */
ZEP_API int zeptool_GetDate16bComp(Word v, Word *day, Word *month, Word *year);
/** Local midnight of a packed 16-bit date (see the rule above) as a time_t.
 * @param v the packed date.
 * @param t receives the time; may be null (then -1 is given).
 * @return 0 with *t set; 1 for v = 0, storing 0; -1 for a null t; -2,
 *         storing -1, when the local time of the date cannot be found. */
ZEP_API int zeptool_GetDate16b2uDT(Word v, time_t *t);
/** Composes a date in one of the value kinds.
 * @param kind 2: the packed 16-bit date; 5: the time_t of local midnight
 *             (see the rule above).
 * @param day the day of the month.
 * @param month the month, 1..12.
 * @param year the year: 1900..2127 for kind 2, 1970 on for kind 5.
 * @return kind 2: the days since 1900-01-01 (above 65535 after 2079-06-06),
 *         so 1900-01-01 gives 0, the same as a refusal; kind 5: the time_t,
 *         or -1 when the local time of the date cannot be found; 0 for an
 *         impossible date, a year out of range or another kind. */
ZEP_API int64_t zeptool_ComposeDate(Byte kind, Byte day, Byte month, Word year);

/** @} */

/** @defgroup zeptool_datetext Date and time texts
 * @brief Packed dates and times and time_t values as texts, and texts read
 * back into packed values.
 *
 * Time styles: 1 hh:mm, 2 hh:mm:ss, 3 hh:mm:ss.ffff, 4 hhmmss, 5 h:mm:ss and
 * 6 m:ss of the whole value taken as seconds. Date styles: 1 m/d/yyyy,
 * 2 d/m/yyyy, 3 yyyy/m/d, 4 yyyymmdd; 9, 10, 11 as 1, 2, 3 with two year
 * digits. A value of 0 prints the style's placeholder of dashes. Each text
 * lives in a static buffer of its function, valid until that function's next
 * call; the readers take NUL-terminated texts and read no further.
 * @{ */

/** A 32-bit packed time as text.
 * @param t the packed time.
 * @param style the time style, 1..6.
 * @return the text in a static buffer; "" for another style; never null. */
ZEP_API char *zeptool_GetTime32b(u32 t, Byte style);
/** A 16-bit packed time as text (style 3 shows .0000).
 * @param v the packed time.
 * @param style the time style, 1..6.
 * @return the text in a static buffer; "" for another style; never null. */
ZEP_API char *zeptool_GetTime16b(Word v, Byte style);
/** A packed 16-bit date as text.
 * @param v the packed date; 0 gives the placeholder of styles 1..4, else
 *          "--/--/--" (style 0: "").
 * @param style the date style, 1..4 or 9..11.
 * @return the text in a static buffer; "" for another style; never null. */
ZEP_API char *zeptool_GetDate16b(Word v, Byte style);
/** Local date and time of a time_t as text: the date, then a blank ("-" when
 * both styles are 4), then the time.
 * @param t the time; null gives "". *t <= 0 or a failed conversion prints
 *          placeholders.
 * @param dstyle the date style, plus 0x10 for no separator; 0 for no date.
 * @param tstyle the time style: 1 h:mm, 2 h:mm:ss or 4 hhmmss; 0 for no time.
 * @return the text in a static buffer; "" when both styles are 0; never
 *         null. */
ZEP_API char *zeptool_GetuDateTime(const time_t *t, Byte dstyle, Byte tstyle);
/** Reads a time text: "m:s" or "h:m:s", each optionally followed by ".f" or
 * ",f" (ten-thousandths); trailing blanks are accepted.
 * @param text the NUL-terminated text.
 * @param kind 2 for the 16-bit packed time, 5 for the 32-bit one.
 * @return the packed time; 0 when refused (which midnight also gives). */
ZEP_API u32 zeptool_GetTimeV(const char *text, Byte kind);
/** Reads a date text of three numbers with one separator into
 * zeptool_ComposeDate(kind, ...).
 * @param text the NUL-terminated text.
 * @param kind the value kind of the result, as for zeptool_ComposeDate().
 * @param order 1 m/d/y, 2 d/m/y, 3 y/m/d; 0 decides by the values, refusing
 *              ambiguous texts and years below 100.
 * @return what zeptool_ComposeDate() gives; 0 when refused. With kind 2,
 *         1900-01-01 also gives 0 (its packed date), which cannot be told
 *         from a refusal: zeptool_GetDateV("1900-01-01", 2, 3) is 0. */
ZEP_API int64_t zeptool_GetDateV(const char *text, Byte kind, Byte order);

/** @} */

/** @defgroup zeptool_rfc1123 RFC 1123 dates
 * @brief "Sun, 06 Nov 1994 08:49:37 GMT" written from and read into a
 * time_t.
 * @{ */

/** A time as an RFC 1123 date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
 * @param t the time; may be null.
 * @return the text in a static buffer (valid until the next call); null,
 *         with the buffer kept, for a null t, a time gmtime_r cannot break
 *         down or a year outside 0..9999. */
ZEP_API char *zeptool_GetRFC1123Date(const time_t *t);
/** Reads an RFC 1123 date of the fixed-width form (fields by position;
 * separators and zone name are not checked). The fields are Greenwich time,
 * converted by calendar arithmetic: the result does not depend on TZ or on
 * the offsets the local zone has had. Only the fields' ranges are checked,
 * not the date: day 00 is the last day of the month before and a day past
 * the month's end (31 Feb) runs into the next month.
 * @param text the NUL-terminated text; may be null.
 * @param t receives the time; may be null.
 * @return 0 with *t set; -1 for a null argument, storing nothing; 1 to 7,
 *         storing 0, for the first bad or missing field: 1 week day, 2 day
 *         (above 31), 3 month, 4 year (outside 1900..2037), 5 hour (above
 *         23), 6 minute (above 59), 7 second (above 60), a number position
 *         without a digit counting as bad. Every date of the accepted
 *         ranges converts, so -2 (storing -1, a failed conversion in
 *         earlier versions) is never given. */
ZEP_API int zeptool_GetFromRFC1123Date(const char *text, time_t *t);

/** @} */

/** @defgroup zeptool_utf8 UTF-8 text
 * @brief Encoding, counting, stepping, decoding, case folding and
 * accent-blind search of UTF-8 text.
 *
 * Texts are NUL-terminated UTF-8; no function reads past the terminating
 * NUL. Sizes and positions are in bytes, counts in characters. A
 * character's size follows the leading 1 bits of its lead byte.
 * @{ */

/** The UTF-8 form of a code point of the Basic Multilingual Plane.
 * @param code the code point; 0 gives "".
 * @return the NUL-terminated text in a static 4-byte buffer, valid until the
 *         next call; never null. */
ZEP_API char *zeptool_GetUTF8_16(Word code);
/** Counts the characters of a text.
 * @param s the text; may be null.
 * @return the number of characters; 0 for a null or empty s. */
ZEP_API u32 zeptool_UTF8len(const char *s);
/** Counts the characters that begin within the first n bytes of a text.
 * @param s the text; may be null.
 * @param n the byte budget.
 * @return the number of characters; 0 for a null s. */
ZEP_API u32 zeptool_UTF8lenN(const char *s, u32 n);
/** The bytes of the first count characters of a text.
 * @param s the text; may be null.
 * @param count the number of characters.
 * @return the number of bytes, at most strlen(s); 0 for a null s. */
ZEP_API u32 zeptool_UTF8size(const char *s, u32 count);
/** The size of the character whose lead byte p points at.
 * @param p the lead byte; not null.
 * @return 1..4 (1 for a byte that is no lead byte). */
ZEP_API short zeptool_UTF8charSize(const char *p);
/** Where the character before a byte index begins.
 * @param s the text; not null. The bytes below pos are read.
 * @param pos the byte index.
 * @return the byte index of that character's lead byte; 0 also when none is
 *         found. */
ZEP_API u32 zeptool_UTF8prevChr(const char *s, u32 pos);
/** Where the character after the one at a byte index begins.
 * @param s the text; not null.
 * @param pos the byte index of a character.
 * @param len the text's length in bytes.
 * @return the byte index after that character (may exceed len if the text
 *         is cut short); len when pos >= len. */
ZEP_API u32 zeptool_UTF8nextChr(const char *s, u32 pos, u32 len);
/** The byte offset after the first n characters of a text.
 * @param s the text; not null.
 * @param n the number of characters; must not exceed the characters in s
 *          (the terminator is not looked for).
 * @return the byte offset. */
ZEP_API u32 zeptool_UTF8skipChr(const char *s, u32 n);
/** Decodes the character at a cursor and moves the cursor past it.
 * It checks the bit pattern only, not well-formedness: an overlong form
 * (C0 AF gives '/'), a surrogate (U+D800-DFFF) and a value above U+10FFFF
 * (up to 0x1FFFFF) are returned as decoded. A caller that needs valid UTF-8
 * refuses those itself, as the code-page converters do.
 * @param cursor points to the text pointer; may be null.
 * @return the code point; 0 at the end (the cursor then moves past the
 *         NUL); 0 with the cursor unmoved for an invalid or truncated
 *         sequence or a null cursor. */
ZEP_API u32 zeptool_UTF8toUC(const char **cursor);
/** Lower-case copy of a text: A-Z and the accented Latin-1 letters become
 * a-z, other bytes are copied.
 * @param dst the caller's output array of size bytes; nothing is written
 *            when null.
 * @param src the text; nothing is written when null.
 * @param size the capacity of dst in bytes, NUL included; nothing is
 *             written for size <= 1. The copy is made in whole blocks:
 *             bytes of dst after its terminator, below size, may be
 *             overwritten (with bytes of the copy or zeros).
 */
ZEP_API void zeptool_UTF8ToLower(char *dst, const char *src, Word size);
/** Clean copy of a text: only letters and digits, lower case and without
 * accents.
 * @param dst the caller's output array of size bytes; nothing is written
 *            when null.
 * @param src the text; nothing is written when null.
 * @param steps null, or the caller's array of size + 1 entries that receives
 *              the source bytes consumed per output byte, then the bytes
 *              dropped after the last one and a 0. A step never wraps: the
 *              output stops before a character whose step would not fit in
 *              16 bits, exactly as with a full destination (the result is
 *              then shorter).
 * @param size the capacity of dst in bytes, NUL included; nothing is
 *             written for size <= 1. The copy is made in whole blocks:
 *             bytes of dst after its terminator, below size, may be
 *             overwritten (with bytes of the copy or zeros).
 */
ZEP_API void zeptool_CleanUTF8ToLower(char *dst, const char *src, Word *steps, Word size);
/** Whether a pattern occurs in a text, both cleaned as by
 * zeptool_CleanUTF8ToLower() (blind to case, the folded accents and all but
 * letters and digits). Uses the module's search buffer, which grows as
 * needed and is never freed.
 * @param text the text to search.
 * @param pattern the text to find.
 * @return 0 found; 1 not found (always when the pattern has more bytes than
 *         the text); -1 for a null or empty argument or texts whose lengths
 *         together exceed 65022 bytes; -32 when the search buffer cannot
 *         grow. */
ZEP_API int zeptool_UTF8strstr(const char *text, const char *pattern);
/** Byte-wise tolower() copy of a text in the current locale.
 * @param dst the caller's output array of size bytes; not null.
 * @param src the text; not null.
 * @param size the capacity of dst in bytes, NUL included; 0 writes nothing.
 */
ZEP_API void ToLower(char *dst, const char *src, Word size);

/** @} */

/** @defgroup zeptool_codepage Single-byte code pages
 * @brief Conversion between UTF-8 and ISO 8859-1 or Windows-1252, with
 * line-end adjustment.
 *
 * The four converters return the module's shared conversion buffer, which
 * the next conversion overwrites (and may move); it is never freed. A null
 * or empty s gives "". Results may exceed 2 GiB. When the buffer cannot
 * grow, the conversion stops there: the result is the text converted so
 * far, ending on a whole character (a CR LF goes in whole or not at all),
 * and later conversions work as before.
 * @{ */

/** UTF-8 to ISO 8859-1; "_" for what Latin-1 lacks. Ill-formed UTF-8 (an
 * invalid or truncated sequence, an overlong form, a surrogate, a value
 * above U+10FFFF) ends the text.
 * @param s the UTF-8 text; may be null.
 * @param len at most this many characters; len <= 0: no limit.
 * @param crlf non-zero turns LF into CR LF.
 * @return the shared conversion buffer; null only when it cannot be
 *         allocated. */
ZEP_API char *zeptool_UTF8toISO8859_1(const char *s, int len, Byte crlf);
/** ISO 8859-1 to UTF-8; CR LF becomes LF, 0x80-0x9F become "_".
 * @param s the Latin-1 text; may be null.
 * @param len at most this many bytes; len <= 0: no limit.
 * @return the shared conversion buffer; null only when it cannot be
 *         allocated. */
ZEP_API char *zeptool_ISO8859_1toUTF8(const char *s, int len);
/** UTF-8 to Windows-1252; "_" for what it lacks; LF becomes CR LF.
 * Ill-formed UTF-8 ends the text, as for zeptool_UTF8toISO8859_1().
 * @param s the UTF-8 text; may be null.
 * @param len at most this many characters; len <= 0: no limit.
 * @return the shared conversion buffer; null only when it cannot be
 *         allocated. */
ZEP_API char *zeptool_UTF8toCP1252(const char *s, int len);
/** Windows-1252 to UTF-8; CR LF becomes LF, the 5 unused bytes "_".
 * @param s the Windows-1252 text; may be null.
 * @param len at most this many bytes; len <= 0: no limit.
 * @return the shared conversion buffer; null only when it cannot be
 *         allocated. */
ZEP_API char *zeptool_CP1252toUTF8(const char *s, int len);

/** @} */

/** @defgroup zeptool_base64 Base64
 * @brief Encoding, decoding and checking Base64 text.
 *
 * Standard alphabet with "=" padding, no line breaks; at most 65535 bytes or
 * characters per call. The output arrays belong to the caller.
 * @{ */

/** Encodes bytes as Base64, NUL-terminated. Output that runs out of room
 * ends early, possibly inside a group and unpadded; the whole encoding
 * (4 * ceil(len / 3) characters) fits when cap exceeds it by 3.
 * @param data the bytes; null writes only the NUL.
 * @param len the number of bytes; 0 writes only the NUL.
 * @param out the caller's output array; null writes nothing.
 * @param cap the capacity of out, NUL included; never written past. 0
 *            writes nothing; 1..3 only the NUL.
 * @return the characters written, the NUL not counted. */
ZEP_API u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap);
/** Decodes Base64, stopping at the first character outside the alphabet
 * ("=", NUL, blank). No NUL is written and padding is not checked.
 * @param text the Base64 text; null gives 0.
 * @param len at most this many characters are read; 0 gives 0. They are
 *            read in blocks, so characters after the end of the data may be
 *            read too, but never past len nor into a page the data does not
 *            reach.
 * @param out the caller's output array; null gives 0.
 * @param cap at most this many bytes are written; 0 gives 0.
 * @return the complete bytes decoded; 0 with nothing written for the cases
 *         above. */
ZEP_API u32 zeptool_DecodeB64(const char *text, Word len, Byte *out, Word cap);
/** Checks a Base64 text. Looks at 65535 characters at most; neither the
 * length nor the number of "=" is checked.
 * @param text the NUL-terminated text; may be null.
 * @return 0 valid (the empty text too); 1 a character neither in the
 *         alphabet nor "="; 2 an alphabet character after "="; -1 for
 *         null. */
ZEP_API int zeptool_CheckB64(const char *text);

/** @} */

/** @defgroup zeptool_numbers Numbers, hex and network addresses
 * @brief Cursor readers, hex digits, byte order, IPv4 addresses with ports,
 * hex colours and tax identifiers.
 *
 * Cursor readers take a cursor: a pointer to a text pointer. On success it
 * is moved to the first character not consumed, on failure it stays where
 * it was. IPv4 addresses are u32 values as they lie in memory: the first
 * number of the dotted text is the lowest byte. Ports are Words in network
 * order. The texts made here live in static buffers, valid until the next
 * call of the same function.
 * @{ */

/** Skips non-digits, then reads a number of 0..255 ("007" is 7).
 * @param cursor the cursor; may be null, and so may the text it points to.
 * @return the number; 0 with the cursor at the NUL when no digit is left;
 *         -1 for a null cursor or text; -2, cursor unmoved, for a number
 *         above 255. */
ZEP_API int16_t zeptool_GetNum8(const char **cursor);
/** Moves a cursor over every character found in a set.
 * @param cursor the cursor; a null cursor or text does nothing.
 * @param set the NUL-terminated characters to skip; null does nothing. */
ZEP_API void zeptool_SkipSpc(const char **cursor, const char *set);
/** Skips blanks and tabs, then reads an optional sign and decimal digits.
 * @param cursor the cursor; a null cursor or text gives 0.
 * @return the value; 0 for "0", for no digits (the cursor then stands after
 *         the blanks and sign) and for a value above 2147483647 (cursor
 *         unmoved). */
ZEP_API int zeptool_GetNum(const char **cursor);

/** Two upper-case hex digits of a byte.
 * @param b the byte.
 * @return the text in a static 3-byte buffer; never null. */
ZEP_API char *zeptool_GetHex(Byte b);
/** The value of a hex digit.
 * @param c a character.
 * @return 0..15 for a hex digit of either case; -1 for any other
 *         character. */
ZEP_API int16_t zeptool_GetHexDigit(char c);
/** The value of the one or two hex digits at p; characters after the second
 * are not looked at.
 * @param p the text; may be null.
 * @return 0..255; -1 for null, an empty text, a first character that is no
 *         hex digit, or a second one that is neither a hex digit nor the
 *         NUL. */
ZEP_API int zeptool_GetHexByte(const char *p);
/** Tells the host's byte order.
 * @return 1 when the host stores the most significant byte first, else 0. */
ZEP_API Byte zeptool_BigEndian(void);
/** A 16-bit value in network byte order.
 * @param n the value in host byte order.
 * @return n with its bytes swapped on a little-endian host. */
ZEP_API Word zeptool_htons(Word n);
/** A 16-bit value in host byte order.
 * @param n the value in network byte order. */
#define zeptool_ntohs(n) zeptool_htons(n)

/** Reads a strict dotted address: four parts of 0..255 separated by "." (an
 * empty part counts 0); what follows the fourth is ignored.
 * @param s the NUL-terminated text; may be null.
 * @return the address; 0 on any error, so "0.0.0.0" and an error look
 *         alike. */
ZEP_API u32 zeptool_ReadIP(const char *s);
/** Reads a lenient address with an optional ":port": four numbers of
 * 0..255, anything between them, missing ones 0 ("10.1" is 10.1.0.0).
 * @param s the NUL-terminated text; may be null.
 * @param addr receives the address; may be null.
 * @param port if not null, receives the port in network order (0 without a
 *             positive port; the low 16 bits of a larger one).
 * @return 0 on success; -1 for a null s or addr or a number above 255, with
 *         nothing stored. */
ZEP_API int zeptool_inet_aton(const char *s, u32 *addr, Word *port);
/** An address as "a.b.c.d".
 * @param addr the address.
 * @return the text in a static 16-byte buffer; never null. */
ZEP_API char *zeptool_GetIP(u32 addr);
/** An address and port as "a.b.c.d:port".
 * @param addr the address.
 * @param port the port in network byte order.
 * @return the text in a static 24-byte buffer; never null. */
ZEP_API char *zeptool_GetIPp(u32 addr, Word port);
/** Reads a colour of six hex digits RRGGBB ("#" is not accepted).
 * @param s the NUL-terminated text; may be null.
 * @return red + green * 256 + blue * 65536; 0 for a text of three
 *         characters (not read); -1 for null, another length or a non-hex
 *         digit. */
ZEP_API int zeptool_GetHexRGB(const char *s);
/** Reads a tax identifier: separators " \t-./", an optional letter, digits
 * (with "." and "," ignored, wrapping modulo 2^32), an optional letter.
 * @param s the NUL-terminated text; may be null.
 * @param num receives the number; may be null.
 * @param letters receives letters[0] (prefix) and letters[1] (suffix),
 *                upper-cased ASCII or 0 when absent; may be null, else room
 *                for 2 characters.
 * @return 0 on success; -1 for a null argument, an empty text or no digit,
 *         with nothing stored. */
ZEP_API int zeptool_GetTaxID(const char *s, u32 *num, char *letters);
/** A tax identifier as prefix, number and suffix without separators
 * ("X123Z"); letters of 0 are left out.
 * @param num the number.
 * @param letters the prefix and suffix letters (2 characters); may be null.
 * @return the text in a static 13-byte buffer; the empty text for null
 *         letters or for num 0 without letters; never null. */
ZEP_API char *zeptool_GetTaxIDS(u32 num, const char *letters);

/** @} */

/** @defgroup zeptool_system Buffers, program identity and system information
 * @brief The scratch-buffer ring and the texts built on it, a packed string
 * list, the program name, directory creation, processor and memory figures
 * and random seeding.
 *
 * The ring hands out k_zeptool_MinTxtB slots in turn; each grows in steps of
 * 512 bytes and is never freed. A ring text stays valid until
 * k_zeptool_MinTxtB further slots have been handed out; the ring functions
 * accept as arguments texts that are themselves ring slots still valid in
 * that sense and give the right result. Where a ring function cannot make
 * its result, it gives the shared empty text "", which is read-only.
 * @{ */

/** @def ZEPTOOL_PRINTF_FORMAT
 * Lets GCC and clang check the arguments of zeptool_Print() against its
 * format; empty for other compilers.
 * @param f the position of the format argument.
 * @param a the position of the first variadic argument. */
#if defined(__GNUC__)
#define ZEPTOOL_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define ZEPTOOL_PRINTF_FORMAT(f, a)
#endif

/** Anonymous constant of the ring. */
enum {
  /** Number of scratch-buffer ring slots: a ring text stays valid until this
   * many further slots have been handed out. */
  k_zeptool_MinTxtB = 8
};

/** Hands out the next ring slot with room for at least *size bytes. The
 * block belongs to the ring: never free it.
 * @param size in: the bytes needed; out: the slot's capacity in bytes, a
 *             multiple of 512. May be null.
 * @return the slot's buffer, errno left as it was; null for a null size,
 *         a size of 0 or above 4294966784, or no memory (the ring is then
 *         unchanged). */
ZEP_API char *zeptool_GetBuf(u32 *size);
/** printf-formatted text in a ring slot (a second slot when the text
 * outgrows the first). %m shows errno as it was at the call, whatever the
 * allocator does to it.
 * @param format the printf format; the arguments may be ring texts still
 *               valid.
 * @param ... the values the format names.
 * @return the text, errno left as it was; the shared empty text for a null
 *         format, a format error or out of memory. */
ZEP_API char *zeptool_Print(const char *format, ...) ZEPTOOL_PRINTF_FORMAT(1, 2);
/** Blanks in a ring slot, for indentation.
 * @param n the number of blanks.
 * @return the text; the shared empty text for 0 or out of memory. */
ZEP_API char *zeptool_Ident(Byte n);
/** A copy, in a ring slot, of one field of a separated text.
 * @param text the NUL-terminated text; may be null, and may be a ring text
 *             still valid.
 * @param sep the separator; NUL makes the whole text field 0.
 * @param k the index of the field, from 0.
 * @return the field; the shared empty text for a null text, a missing or
 *         empty field, a field of 32768 bytes or more, or out of memory. */
ZEP_API char *zeptool_GetTokenStr(const char *text, char sep, Word k);
/** Stores a string with its terminator in a packed list buffer, cut to fit.
 * @param list the caller's list buffer of size bytes; may be null.
 * @param s the NUL-terminated string; may be null.
 * @param pos where the string goes in list.
 * @param size the size of list in bytes.
 * @return the position after the stored terminator; 0 for a null list or
 *         s, a negative pos, or no room for one character and the
 *         terminator. */
ZEP_API int zeptool_AppendStr2StrList(char *list, const char *s, int pos, int size);
/** Makes the argument strings the program-name area: argv[0] and each later
 * string lying directly behind the previous one's terminator, however long
 * the area is. Points argv[1] .. argv[argc - 1] at an empty text: read them
 * before.
 * @param argc the argument count, as main() received it.
 * @param argv the argument vector, as main() received it; its strings must
 *             stay in place for the life of the process.
 * @return the area's length (at most INT_MAX); 0 for argc 0; -1 for a
 *         negative argc or a null argv or argv[0], each changing nothing. */
ZEP_API int zeptool_PrepareProgName(int argc, char **argv);
/** Writes a name, cut to the area, into the program-name area and clears
 * the rest of the whole area, so no old argument stays visible; never writes
 * outside the area.
 * @param name the NUL-terminated name; null writes nothing.
 * @return the area's length, at most 65535 (a larger area is still cleared
 *         whole); 0 before zeptool_PrepareProgName() or for a null name
 *         (nothing is written then). */
ZEP_API Word zeptool_SetProgName(const char *name);
/** Creates every missing directory of a path ("a/b" and "a/b/" both make a
 * and a/b) with mode 0755. A directory that another process creates at the
 * same moment counts as created; a component that exists and is no
 * directory is a failure.
 * @param path the path; must be writable, since it is cut and restored in
 *             place.
 * @return 0 done; 1 failed, with a message on standard error; -1 for a null
 *         or empty path. */
ZEP_API int zeptool_EnforceDir(char *path);
/** Replaces every "/" of a text by a backslash, in place.
 * @param text the NUL-terminated text; null is ignored. */
ZEP_API void zeptool_Slash2BackSlash(char *text);
/** Exchanges two characters.
 * @param a the first character; null pointers are ignored.
 * @param b the second character; null pointers are ignored. */
ZEP_API void zeptool_SwapChr(char *a, char *b);
/** The number of processors online.
 * @return the count, or -1 when the system cannot tell. */
ZEP_API long zeptool_GetAvailCPUs(void);
/** Installed memory; also refreshes the figures zeptool_GetAvailRAM() uses.
 * @return the installed memory in pages of 4096 bytes, whatever the
 *         system's page size. */
ZEP_API u64 zeptool_GetSysRAM(void);
/** Free memory, buffers and free swap, as of the last zeptool_GetSysRAM()
 * (which it calls when none has run).
 * @return the sum in pages of 4096 bytes. */
ZEP_API u64 zeptool_GetAvailRAM(void);
/** Seeds random() from /dev/urandom, or from the clock when that fails. */
ZEP_API void zeptool_Randomize(void);

/** @} */

/** @} */

ZEP_END_DECLS

#endif
