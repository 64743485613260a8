// SPDX-License-Identifier: MIT
// base64.cpp: Base64 with the standard alphabet and "=" padding, no line
// breaks. Both buffers belong to the caller; the output never goes past its
// capacity, and a capacity of 0 means not even the terminator is written.
#include <string.h>

#include "ascii.hpp"
#include "zeptool.h"

namespace {

// Not NUL-terminated: the checker must not take the terminator for a member.
constexpr char encSet[64] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                             'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
                             'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                             'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
                             '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};

// The value of an alphabet character, -1 for any other.
constexpr int decode_char(char c) {
  namespace ascii = zep::detail::ascii;
  if (ascii::is_upper(c)) return c - 'A';
  if (ascii::is_lower(c)) return c - 'a' + 26;
  if (ascii::is_digit(c)) return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

extern "C" {

u32 zeptool_EncodeB64(const Byte *data, Word len, char *out, Word cap) {
  if (!out || cap == 0) return 0;
  u32 n = 0;
  if (data && cap > 3) {
    // A character is written only while it and the padding that may follow
    // it still leave room for the terminator.
    for (u32 i = 0; i < len; i += 3) {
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
  u32 count = 0;
  for (u32 i = 0; i < len && count < cap; ++i) {
    const int v = decode_char(text[i]);
    if (v < 0) break;  // padding, a NUL, a blank: the end of the data
    switch (i % 4) {
      case 0:
        out[count] = Byte(v << 2);
        break;
      case 1:
        out[count++] |= Byte(v >> 4);
        if (count < cap) out[count] = Byte(v << 4);
        break;
      case 2:
        out[count++] |= Byte(v >> 2);
        if (count < cap) out[count] = Byte(v << 6);
        break;
      default:
        out[count++] |= Byte(v);
        break;
    }
  }
  return count;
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
