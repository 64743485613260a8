// SPDX-License-Identifier: MIT
// base64.cpp: Base64 with the standard alphabet and "=" padding, no line
// breaks. Both buffers belong to the caller; the output never goes past its
// capacity, and a capacity of 0 means not even the terminator is written.
//
// Both directions run whole groups at a time where nothing can cut them
// short, and fall back on the character-at-a-time contract for the rest, so
// that where they stop, what they count and every byte they write stay the
// same. Decoding takes 16 characters per SSE2 block, their values computed
// from the alphabet's character ranges as lane masks; a block with any
// character outside the alphabet is decoded character by character.
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "zeptool.h"

namespace {

// Not NUL-terminated: the checker must not take the terminator for a member.
constexpr char encSet[64] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                             'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
                             'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                             'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
                             '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};

// ---- character values from ranges, one character or 16 at a time ----------
// The same comparisons serve an int (one character) and an SSE2 vector (16
// characters): each test gives a mask of all ones or zero, and a value is the
// character plus the offset its range's mask selects. A char from 0x80 up is
// negative, below every range, and so no member.

inline int splat(int, int c) { return c; }
inline int greater(int a, int b) { return -int(a > b); }
inline int equal(int a, int b) { return -int(a == b); }
inline int both(int a, int b) { return a & b; }
inline int either(int a, int b) { return a | b; }
inline int plus(int a, int b) { return a + b; }

inline __m128i splat(__m128i, int c) { return _mm_set1_epi8(char(c)); }
inline __m128i greater(__m128i a, __m128i b) { return _mm_cmpgt_epi8(a, b); }
inline __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
inline __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i plus(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }

// The values of the characters c (0..63 where valid); valid gets all ones
// for each alphabet character and zero for any other.
template <typename V>
V decode_values(V c, V &valid) {
  auto k = [](int x) { return splat(V{}, x); };
  auto within = [&](int lo, int hi) { return both(greater(c, k(lo - 1)), greater(k(hi + 1), c)); };
  const V upper = within('A', 'Z'), lower = within('a', 'z'), digit = within('0', '9');
  const V plus_sign = equal(c, k('+')), slash = equal(c, k('/'));
  valid = either(either(upper, lower), either(digit, either(plus_sign, slash)));
  const V offset = either(either(both(upper, k(-'A')), both(lower, k(26 - 'a'))),
                          either(both(digit, k(52 - '0')),
                                 either(both(plus_sign, k(62 - '+')), both(slash, k(63 - '/')))));
  return plus(c, offset);
}

// A decoding in progress: characters taken and complete bytes written.
struct Decoding {
  const char *text;
  u32 len;
  Byte *out;
  u32 cap;
  u32 i = 0;
  u32 count = 0;
};

// Takes characters one by one up to end (at most len), as the contract
// describes them; false once it stopped at a character outside the alphabet
// or a full output.
bool decode_chars(Decoding &d, u32 end) {
  for (; d.i < end; ++d.i) {
    if (d.count >= d.cap) return false;
    int valid;
    const int v = decode_values(int(d.text[d.i]), valid);
    if (!valid) return false;  // padding, a NUL, a blank: the end of the data
    switch (d.i % 4) {
      case 0:
        d.out[d.count] = Byte(v << 2);
        break;
      case 1:
        d.out[d.count++] |= Byte(v >> 4);
        if (d.count < d.cap) d.out[d.count] = Byte(v << 4);
        break;
      case 2:
        d.out[d.count++] |= Byte(v >> 2);
        if (d.count < d.cap) d.out[d.count] = Byte(v << 6);
        break;
      default:
        d.out[d.count++] |= Byte(v);
        break;
    }
  }
  return d.count < d.cap;
}

constexpr u32 k_block = 16;        // characters of one vector: four whole groups
constexpr u32 k_block_bytes = 12;  // the bytes they give

// Writes the 12 bytes of 16 character values (four groups of a, b, c, d)
// to out, in order, and no other byte.
inline void store_groups(__m128i v, Byte *out) {
  // Pairs to 12 bits (a << 6 | b), then groups to 24 (ab << 12 | cd).
  const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), 6),
                                     _mm_srli_epi16(v, 8));
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
  // The three bytes of each group in memory order: the high one first.
  const __m128i ordered = _mm_or_si128(
      _mm_or_si128(_mm_srli_epi32(groups, 16), _mm_and_si128(groups, _mm_set1_epi32(0xFF00))),
      _mm_and_si128(_mm_slli_epi32(groups, 16), _mm_set1_epi32(0xFF0000)));
  // Two groups of three bytes in six bytes of each 64-bit half.
  const __m128i packed =
      _mm_or_si128(_mm_and_si128(ordered, _mm_set1_epi64x(0xFFFFFF)),
                   _mm_and_si128(_mm_srli_epi64(ordered, 8), _mm_set1_epi64x(0xFFFFFF000000)));
  const u64 lo = u64(_mm_cvtsi128_si64(packed));
  const u64 hi = u64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(packed, packed)));
  memcpy(out, &lo, 8);  // its last two bytes are rewritten just below
  memcpy(out + 6, &hi, 4);
  memcpy(out + 10, reinterpret_cast<const Byte *>(&hi) + 4, 2);
}

// Whether 16 bytes from p lie in one page: a block that the character-wise
// decoding would start reading can then be loaded whole without touching a
// page that it would not.
inline bool within_one_page(const char *p) {
  return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - k_block;
}

}  // namespace

extern "C" {

u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap) {
  if (!out || cap == 0) return 0;
  u32 n = 0;
  if (data && cap > 3) {
    // A character is written only while it and the padding that may follow
    // it still leave room for the terminator: a whole group of four while
    // n + 6 < cap, with one store.
    const u32 room = cap >= 7 ? (cap - 7u) / 4 + 1 : 0;
    const u32 whole = len / 3u < room ? len / 3u : room;
    const Byte *in = data;
    for (char *o = out, *end = out + size_t{4} * whole; o != end; o += 4, in += 3) {
      const u32 group = u32(in[0]) << 16 | u32(in[1]) << 8 | in[2];
      const u32 chars =
          u32(Byte(encSet[group >> 18])) | u32(Byte(encSet[(group >> 12) & 63])) << 8 |
          u32(Byte(encSet[(group >> 6) & 63])) << 16 | u32(Byte(encSet[group & 63])) << 24;
      memcpy(o, &chars, 4);
    }
    u32 i = 3 * whole;
    n = 4 * whole;
    // The last group, cut by the input or by cap, one character at a time.
    for (; i < len; i += 3) {
      const u32 rest = len - i;
      const u32 group = u32(data[i]) << 16 | (rest > 1 ? u32(data[i + 1]) << 8 : 0) |
                        (rest > 2 ? u32(data[i + 2]) : 0);
      const u32 chars = rest > 2 ? 4 : rest + 1;  // characters that carry input bits
      u32 k = 0;
      for (; k < chars && n + 3 < cap; ++k) out[n++] = encSet[(group >> (18 - 6 * k)) & 63];
      if (k < chars) break;
      for (; k < 4; ++k) out[n++] = '=';
    }
  }
  out[n] = 0;
  return n;
}

u32 zeptool_DecodeB64(const char *text, Word len, Byte *out, Word cap) {
  if (!text || !out || len == 0 || cap == 0) return 0;
  Decoding d{text, len, out, cap};
  // Whole blocks of four groups while their bytes fit; a block with any
  // character outside the alphabet, and whatever follows, goes character by
  // character, which stops exactly where the contract says.
  while (d.i + k_block <= d.len && d.count + k_block_bytes <= d.cap) {
    const char *p = d.text + d.i;
    if (!within_one_page(p)) {
      if (!decode_chars(d, d.i + k_block)) return d.count;
      continue;
    }
    __m128i valid;
    const __m128i v = decode_values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), valid);
    if (_mm_movemask_epi8(valid) != 0xFFFF) break;
    store_groups(v, d.out + d.count);
    d.i += k_block;
    d.count += k_block_bytes;
  }
  decode_chars(d, d.len);
  return d.count;
}

int zeptool_CheckB64(const char *text) {
  if (!text) return -1;
  bool padding = false;
  for (u32 i = 0; i < 65535 && text[i]; ++i) {
    const char c = text[i];
    if (c == '=') {
      padding = true;
    } else if (!memchr(encSet, c, sizeof encSet)) {
      return 1;
    } else if (padding) {
      return 2;
    }
  }
  return 0;
}

}  // extern "C"
