// SPDX-License-Identifier: MIT
// bits.cpp: single bits of bit strings, bit counting and removal, and the
// low-bit mask builders used by the bit-field searches.
#include <string.h>

#include "zepbits.h"

namespace {

// Entry w - 1 is 2^w - 1, built at compile time so the tables cannot drift.
template <typename T, unsigned N>
struct LowMasks {
  T m[N];
  constexpr LowMasks() : m() {
    for (unsigned w = 1; w <= N; ++w) m[w - 1] = w == N ? static_cast<T>(~T(0)) : (T(1) << w) - 1;
  }
};

constexpr LowMasks<u32, 32> k_BitMask32{};

// Bits set in one 64-bit word (SWAR; needs no popcnt instruction and no
// runtime helper).
inline u32 ones64(u64 x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<u32>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

extern "C" {

const Byte wexbits_BitMask1[8] = {0x00, 0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f};

int bitset(Byte *b, u32 i, u32 n) {
  if (i >= n) return -2;
  b[i / 8] |= static_cast<Byte>(1u << (i % 8));
  return 0;
}

int bitclr(Byte *b, u32 i, u32 n) {
  if (i >= n) return -2;
  b[i / 8] &= static_cast<Byte>(~(1u << (i % 8)));
  return 0;
}

int bitchk(const Byte *b, u32 i, u32 n) {
  if (i >= n) return -2;
  return (b[i / 8] >> (i % 8)) & 1;
}

int bitrr(Byte *b, u32 i, u32 n) {
  if (i >= n) return -2;
  const u32 first = i / 8;
  const u32 last = (n - 1) / 8;
  const Byte m = wexbits_BitMask1[i % 8];
  const Byte x = b[first];
  // Bits below i stay; the ones above move down by one; bit 7 becomes 0.
  b[first] = static_cast<Byte>((x & m) | ((x >> 1) & ~m));
  for (u32 k = first + 1; k <= last; ++k) {
    const Byte y = b[k];
    b[k - 1] = static_cast<Byte>(b[k - 1] | (y << 7));
    b[k] = static_cast<Byte>(y >> 1);
  }
  return 0;
}

// A partial last byte is counted whole, bits beyond the length included.
u32 bitcnt(const Byte *b, u32 n) {
  if (b == nullptr || n == 0) return 0;
  const u32 bytes = n / 8 + (n % 8 != 0);
  u32 sum = 0;
  u32 k = 0;
  for (; bytes - k >= 8; k += 8) {
    u64 w;
    memcpy(&w, b + k, sizeof w);
    sum += ones64(w);
  }
  for (; k < bytes; ++k) sum += ones64(b[k]);
  return sum;
}

u32 bitmsk(Byte w) {
  const Byte k = static_cast<Byte>(w - 1);
  return k > 31 ? 0 : k_BitMask32.m[k];
}

u64 bitmsk64(Byte w) {
  static constexpr LowMasks<u64, 64> k_BitMask64{};
  const Byte k = static_cast<Byte>(w - 1);
  return k > 63 ? 0 : k_BitMask64.m[k];
}

}  // extern "C"
