// SPDX-License-Identifier: MIT
/* example.c: a C11 program that uses the installed zep through pkg-config:
 * value, range and substring searches, bit fields, a unique-value array,
 * Base64 and RFC 1123 dates. Build it with
 *
 *   cc -std=c11 example.c $(pkg-config --cflags --libs zep)
 *
 * or with the CMakeLists.txt beside it. It prints what it found and exits
 * with 1 when any result differs from the expected one. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zepbits.h>
#include <zepmem.h>
#include <zeptool.h>

static int failures;

static void expect(int ok, const char *what) {
  printf("%-44s %s\n", what, ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

/* Searches through the slots: the first call of each times the family's
 * implementations once and keeps the fastest; later calls go straight to it. */
static void searches(void) {
  u32 ids[1000];
  for (u32 i = 0; i < 1000; ++i) ids[i] = 1000 + 3 * i;
  const u32 *hit = memsearch32(ids, 1600, 1000);
  expect(hit == &ids[200], "memsearch32: 1600 at index 200");
  expect(memsearch32(ids, 1601, 1000) == NULL, "memsearch32: 1601 absent (null)");

  /* Every implementation of a family through its table: no selection, no
   * caching, the same answer from each. */
  int same = 1;
  for (int i = 0; i < k_memsearch32_NF; ++i) same &= memsearch32_f[i](ids, 1600, 1000) == hit;
  expect(same, "memsearch32_f: every entry agrees");

  Word samples[8] = {12, 40, 7, 300, 301, 9, 280, 5};
  expect(memsearch16r(samples, 256, 511, 8) == &samples[3], "memsearch16r: first in 256..511");
  int32_t deltas[6] = {4, -2, 17, -90, 3, -41};
  expect(memsearch32ri(deltas, -100, -50, 6) == &deltas[3], "memsearch32ri: first in -100..-50");

  const char *line = "GET /index.html HTTP/1.1\r\nHost: example";
  const char *crlf = StrnStr(line, "\r\n", (u32)strlen(line));
  expect(crlf == line + 24, "StrnStr: end of the request line");
  expect(StrnStr(line, "Host", 20) == NULL, "StrnStr: not within the first 20 bytes");
}

/* Packed records: bits 0..3 a kind, bits 4..11 a level, bit 31 a flag. */
static void bit_fields(void) {
  u32 records[5];
  for (u32 i = 0; i < 5; ++i) records[i] = (i & 0xF) | ((i * 40) << 4);
  records[3] |= b31;
  expect(bitmapsearch32(records, 4, 0, 4, 5) == &records[4], "bitmapsearch32: kind 4");
  expect(bitmapsearch32r(records, 100, 255, 4, 8, 5) == &records[3],
         "bitmapsearch32r: first level in 100..255");
  expect(bitmapsearch32(records, 1, 31, 1, 5) == &records[3], "bitmapsearch32: flag set");
  expect(bitmapsearch32(records, 1, 30, 4, 5) == NULL, "bitmapsearch32: field past bit 31 (null)");

  Byte seen[4] = {0}; /* a 30-bit string */
  bitset(seen, 3, 30);
  bitset(seen, 29, 30);
  expect(bitchk(seen, 29, 30) == 1 && bitchk(seen, 4, 30) == 0, "bitset / bitchk");
  expect(bitset(seen, 30, 30) == -2, "bitset: index out of range gives -2");
  expect(bitcnt(seen, 30) == 2, "bitcnt: two bits set");
}

/* A set of distinct values; the caller owns the block and frees it. */
static void unique_values(void) {
  u32 *set = NULL, count = 0, capacity = 0;
  const u32 ports[] = {443, 80, 443, 8080, 80, 22};
  u32 index[6];
  for (int i = 0; i < 6; ++i) index[i] = SetAdd32(&set, ports[i], &count, &capacity);
  expect(index[0] != 0xFFFFFFFFu, "SetAdd32: stored");
  expect(count == 4 && index[2] == index[0] && index[4] == index[1] && index[5] == 3,
         "SetAdd32: 4 distinct, repeats reuse index");
  free(set);
}

static void base64(void) {
  const char *text = "zep";
  char encoded[16];
  u32 n = zeptool_EncodeB64((const Byte *)text, 3, encoded, sizeof encoded);
  expect(n == 4 && strcmp(encoded, "emVw") == 0, "EncodeB64: \"zep\" -> \"emVw\"");
  Byte decoded[8];
  n = zeptool_DecodeB64("aGVsbG8=", 8, decoded, sizeof decoded);
  expect(n == 5 && memcmp(decoded, "hello", 5) == 0, "DecodeB64: \"aGVsbG8=\" -> hello");
  expect(zeptool_CheckB64("aGVsbG8=") == 0 && zeptool_CheckB64("aGV*") == 1, "CheckB64");
}

static void rfc1123(void) {
  const time_t t = 784111777;
  const char *text = zeptool_GetRFC1123Date(&t); /* owned by zep, valid until the next call */
  expect(text && strcmp(text, "Sun, 06 Nov 1994 08:49:37 GMT") == 0, "GetRFC1123Date");
  time_t back = 0;
  expect(zeptool_GetFromRFC1123Date("Sun, 06 Nov 1994 08:49:37 GMT", &back) == 0 && back == t,
         "GetFromRFC1123Date: round trip");
  expect(zeptool_GetFromRFC1123Date("Sun, 06 Xyz 1994 08:49:37 GMT", &back) == 3,
         "GetFromRFC1123Date: bad month gives 3");
}

int main(void) {
  searches();
  bit_fields();
  unique_values();
  base64();
  rfc1123();
  printf("%s\n", failures ? "example FAILED" : "example ok");
  return failures ? 1 : 0;
}
