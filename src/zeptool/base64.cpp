// SPDX-License-Identifier: MIT
// base64.cpp: Base64 with the standard alphabet and "=" padding, no line
// breaks. Both buffers belong to the caller; the output never goes past its
// capacity, and a capacity of 0 means not even the terminator is written.
//
// Both directions run whole groups at a time where nothing can cut them
// short, and fall back on the character-at-a-time contract for the rest, so
// that where they stop, what they count and every byte they write stay the
// same. Each runs in a version per processor. On the x86-64 baseline,
// encoding takes a group of three bytes at a time, and decoding 16
// characters per SSE2 block, their values computed from the alphabet's
// character ranges as lane masks. On x86-64-v3 both go a vector at a time
// (24 bytes to 32 characters and back, then 12 to 16): characters and
// values map through byte shuffles of small tables, and the 6-bit fields
// are split and joined by multiplies inside the vector. A block with any
// character outside the alphabet is decoded character by character.
#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "common/multiversion.hpp"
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

// Whether W bytes from p lie in one page: a block that the character-wise
// decoding would start reading can then be loaded whole without touching a
// page that it would not.
template <u32 W>
inline bool within_one_page(const char *p) {
  return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - W;
}

// Where the blocks of a decoding left it.
enum class Blocks : Byte {
  ended,     // the decoding is over: full output or a character outside the alphabet
  by_chars,  // a block holds a character outside the alphabet: go one at a time
  rest,      // no whole block left: the rest goes one at a time
};

// The baseline's blocks: 16 characters by SSE2 compares.
Blocks decode_blocks_sse2(Decoding &d) {
  while (d.i + k_block <= d.len && d.count + k_block_bytes <= d.cap) {
    const char *p = d.text + d.i;
    if (!within_one_page<k_block>(p)) {
      if (!decode_chars(d, d.i + k_block)) return Blocks::ended;
      continue;
    }
    __m128i valid;
    const __m128i v = decode_values(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), valid);
    if (_mm_movemask_epi8(valid) != 0xFFFF) return Blocks::by_chars;
    store_groups(v, d.out + d.count);
    d.i += k_block;
    d.count += k_block_bytes;
  }
  return Blocks::rest;
}

// The baseline's encoding of whole groups: three bytes to four characters
// through encSet. Encodes groups [done, whole) of data to out.
void encode_groups(const Byte *data, u32 done, u32 whole, char *out) {
  const Byte *in = data + size_t{3} * done;
  for (char *o = out + size_t{4} * done, *end = out + size_t{4} * whole; o != end;
       o += 4, in += 3) {
    const u32 group = u32(in[0]) << 16 | u32(in[1]) << 8 | in[2];
    const u32 chars = u32(Byte(encSet[group >> 18])) | u32(Byte(encSet[(group >> 12) & 63])) << 8 |
                      u32(Byte(encSet[(group >> 6) & 63])) << 16 |
                      u32(Byte(encSet[group & 63])) << 24;
    memcpy(o, &chars, 4);
  }
}

u32 encode_none(const Byte *, u32, u32, char *) { return 0; }

// ---- the two directions, whatever encodes or decodes the blocks -------------

// Encodes as the contract says; Vector(data, len, whole, out) first encodes
// as many of the `whole` groups as it takes and gives their number.
template <u32 (*Vector)(const Byte *, u32, u32, char *)>
u32 encode(const Byte *data, Word len, char *out, Word cap) {
  if (!out || cap == 0) return 0;
  u32 n = 0;
  if (data && cap > 3) {
    // A character is written only while it and the padding that may follow
    // it still leave room for the terminator: a whole group of four while
    // n + 6 < cap, with one store.
    const u32 room = cap >= 7 ? (cap - 7u) / 4 + 1 : 0;
    const u32 whole = len / 3u < room ? len / 3u : room;
    encode_groups(data, Vector(data, len, whole, out), whole, out);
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

// Decodes as the contract says: whole blocks while their bytes fit (Vector),
// then, from a block with any character outside the alphabet or from the
// last whole block on, character by character, which stops exactly where
// the contract says.
template <Blocks (*Vector)(Decoding &)>
u32 decode(const char *text, Word len, Byte *out, Word cap) {
  if (!text || !out || len == 0 || cap == 0) return 0;
  Decoding d{text, len, out, cap};
  if (Vector(d) != Blocks::ended) decode_chars(d, d.len);
  return d.count;
}

}  // namespace

// ---- x86-64-v3: a vector at a time ---------------------------------------------

namespace zep::detail::b64 {
// Tables of one 16-byte lane, in every lane of a vector.
// Decoding, by the low and the high nibble of a character: a character is
// in the alphabet when its two entries share no bit.
alignas(16) constexpr Byte k_low_nibble_class[16] = {
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A};
alignas(16) constexpr Byte k_high_nibble_class[16] = {
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
// What the character's high nibble adds to make its value (index 1: "/",
// whose nibble 2 it shares with "+", by the "/" mask taking 1 off).
alignas(16) constexpr Byte k_value_offset[16] = {
    0, 16, 19, 4, Byte(-65), Byte(-65), Byte(-71), Byte(-71), 0, 0, 0, 0, 0, 0, 0, 0};
// The three bytes of each 32-bit group in memory order, high first; the
// lane's last four bytes are left over.
alignas(16) constexpr Byte k_group_bytes[16] = {2, 1,  0,  6,  5,    4,    10,   9,
                                                8, 14, 13, 12, 0x80, 0x80, 0x80, 0x80};
// Encoding: the twelve bytes of a lane spread to four 32-bit words, each
// holding one group's bytes as b1 b0 b2 b1, where the multiplies find the
// four 6-bit fields.
alignas(16) constexpr Byte k_spread_groups[16] = {1, 0, 2, 1, 4,  3, 5,  4,
                                                  7, 6, 8, 7, 10, 9, 11, 10};
// What a field's class (below) adds to make its character: 0 for 26..51
// (a..z), 1..10 for 52..61 (the digits), 11 "+", 12 "/", 13 for 0..25 (A..Z).
alignas(16) constexpr Byte k_char_offset[16] = {Byte('a' - 26),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('0' - 52),
                                                Byte('+' - 62),
                                                Byte('/' - 63),
                                                Byte('A'),
                                                0,
                                                0};
}  // namespace zep::detail::b64

#include "common/per_target.hpp"

ZEP_BEGIN_X86_64_V3

namespace zep::detail::x86_64_v3 {

// Encodes whole groups [done, whole) of data while a block of W / 4 fits
// them and the input holds the four bytes that the last lane loads beyond
// its twelve; gives the groups done.
template <u32 W>
u32 encode_blocks(const Byte *data, u32 len, u32 whole, u32 done, char *out) {
  using S = simd<W>;
  using V = typename S::V;
  constexpr u32 groups = W / 4, bytes = 3 * groups;
  const V spread = S::table(b64::k_spread_groups);
  const V fields_ac = S::set1(u32(0x0FC0FC00)), by_ac = S::set1(u32(0x04000040));
  const V fields_bd = S::set1(u32(0x003F03F0)), by_bd = S::set1(u32(0x01000010));
  const V offsets = S::table(b64::k_char_offset);
  const V top = S::set1(Byte(51)), capitals = S::set1(Byte(26)), capital = S::set1(Byte(13));
  while (done + groups <= whole && size_t{3} * done + bytes + 4 <= len) {
    const V in = S::shuffle8(S::load_lanes(data + size_t{3} * done, 12), spread);
    // Each 32-bit word to the four 6-bit fields of its group, one a byte:
    // a and c by a high multiply, b and d by a low one.
    const V fields = S::or_(S::mulhi_u16(S::and_(in, fields_ac), by_ac),
                            S::mullo16(S::and_(in, fields_bd), by_bd));
    const V cls = S::or_(S::subs_u8(fields, top), S::and_(S::gt8(capitals, fields), capital));
    S::storeu(out + size_t{4} * done, S::template add<Byte>(fields, S::shuffle8(offsets, cls)));
    done += groups;
  }
  return done;
}

u32 encode_vector(const Byte *data, u32 len, u32 whole, char *out) {
  return encode_blocks<16>(data, len, whole, encode_blocks<32>(data, len, whole, 0, out), out);
}

// The twelve bytes of lane K and every later lane's to out + 12 K: each
// lane but the last with one 16-byte store whose last four bytes the next
// lane's store replaces, the last with exactly twelve.
template <u32 W, u32 K = 0>
void store_lanes(typename simd<W>::V v, Byte *out) {
  const __m128i lane = simd<W>::template lane<K>(v);
  if constexpr (K + 1 < simd<W>::lanes) {
    simd<16>::storeu(out + size_t{12} * K, lane);
    store_lanes<W, K + 1>(v, out);
  } else {
    const u64 lo = u64(_mm_cvtsi128_si64(lane));
    const u32 hi = u32(_mm_cvtsi128_si32(_mm_srli_si128(lane, 8)));
    memcpy(out + size_t{12} * K, &lo, 8);
    memcpy(out + size_t{12} * K + 8, &hi, 4);
  }
}

// The constant vectors of the decoding, made once per run of blocks.
template <u32 W>
struct DecodeTables {
  using S = simd<W>;
  using V = typename S::V;
  V low_class, high_class, value_offset, group_bytes, nibble, slash, pairs, groups;
  // Written out: an implicit constructor would not take this version's target.
  DecodeTables()
      : low_class(S::table(b64::k_low_nibble_class)),
        high_class(S::table(b64::k_high_nibble_class)),
        value_offset(S::table(b64::k_value_offset)),
        group_bytes(S::table(b64::k_group_bytes)),
        nibble(S::set1(Byte(0x0F))),
        slash(S::set1(Byte('/'))),
        pairs(S::set1(u32(0x01400140))),
        groups(S::set1(u32(0x00011000))) {}
};

// Decodes the block of W characters at p = d.text + d.i, which lies in one
// page, and moves past it; false, with nothing written, when it holds a
// character outside the alphabet.
template <u32 W>
[[gnu::always_inline]] inline bool decode_block(Decoding &d, const char *p,
                                                const DecodeTables<W> &t) {
  using S = simd<W>;
  using V = typename S::V;
  const V c = S::loadu(p);
  const V high = S::and_(S::template srl32<4>(c), t.nibble);
  const V clash =
      S::and_(S::shuffle8(t.low_class, S::and_(c, t.nibble)), S::shuffle8(t.high_class, high));
  if (S::mask(S::template eq<Byte>(clash, S::zero())) != u32(u64{1} << W) - 1) return false;
  const V v = S::template add<Byte>(
      c,
      S::shuffle8(t.value_offset, S::template add<Byte>(high, S::template eq<Byte>(c, t.slash))));
  // Values a b c d to a << 6 | b and c << 6 | d, then to one 24-bit group.
  const V joined = S::madd16(S::maddubs16(v, t.pairs), t.groups);
  store_lanes<W>(S::shuffle8(joined, t.group_bytes), d.out + d.count);
  d.i += W;
  d.count += W / 4 * 3;
  return true;
}

// Decodes whole blocks of W characters while their bytes fit. A block across
// a page boundary goes in halves, each half that lies in one page as a block
// of its own and the other character by character.
template <u32 W>
Blocks decode_blocks(Decoding &d) {
  const DecodeTables<W> t;
  while (d.i + W <= d.len && d.count + W / 4 * 3 <= d.cap) {
    const char *p = d.text + d.i;
    if (within_one_page<W>(p)) {
      if (!decode_block<W>(d, p, t)) return Blocks::by_chars;
      continue;
    }
    if constexpr (W > 16) {
      const DecodeTables<W / 2> halves;
      for (int half = 0; half < 2; ++half) {
        const char *q = d.text + d.i;
        if (within_one_page<W / 2>(q)) {
          if (!decode_block<W / 2>(d, q, halves)) return Blocks::by_chars;
        } else if (!decode_chars(d, d.i + W / 2)) {
          return Blocks::ended;
        }
      }
    } else if (!decode_chars(d, d.i + W)) {
      return Blocks::ended;
    }
  }
  return Blocks::rest;
}

Blocks decode_vector(Decoding &d) {
  const Blocks wide = decode_blocks<32>(d);
  return wide == Blocks::rest ? decode_blocks<16>(d) : wide;
}

}  // namespace zep::detail::x86_64_v3
ZEP_END_X86_64_V3

namespace {
using t_b64_encode = u32(const Byte *, Word, char *, Word);
using t_b64_decode = u32(const char *, Word, Byte *, Word);
ZEP_PER_PROCESSOR(t_b64_encode, b64_encode,
                  V3 ? encode<zep::detail::x86_64_v3::encode_vector> : encode<encode_none>);
ZEP_PER_PROCESSOR(t_b64_decode, b64_decode,
                  V3 ? decode<zep::detail::x86_64_v3::decode_vector> : decode<decode_blocks_sse2>);
}  // namespace

extern "C" {

u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap) {
  return b64_encode(data, len, out, cap);
}

u32 zeptool_DecodeB64(const char *text, Word len, Byte *out, Word cap) {
  return b64_decode(text, len, out, cap);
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
