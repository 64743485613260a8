// SPDX-License-Identifier: MIT
// text_shapes.hpp: the UTF-8 counters, cursors and lower-case copies and the
// code-page converters, written once over a vector width W and the
// operations of common/simd.hpp: whole blocks of W bytes are counted,
// copied or lowered at once where that gives what the byte-by-byte walk
// gives, and every other byte goes through that walk as it is.
//
// No include guard: text_scan.hpp includes this file once per processor
// version, inside zep::detail::baseline (W = 16) and, compiled for
// x86-64-v3, inside zep::detail::x86_64_v3 (W = 32).
//
// A text has no length: blocks are read at multiples of W, so that a block
// lies in the page of a byte of the text and cannot fault, and a block is
// read only when a byte of the text lies in it.

namespace zep::detail::ZEP_TARGET_NAME {

template <u32 W>
struct text_ops {
  static_assert(W <= 32, "the masks of a block and the 3 bytes behind it fit 64 bits");
  using S = simd<W>;
  using V = typename S::V;
  static constexpr u64 all = (u64{1} << W) - 1;

  [[gnu::always_inline]] static const Byte *block_of(const Byte *p) {
    return reinterpret_cast<const Byte *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{W - 1});
  }
  [[gnu::always_inline]] static bool aligned(const Byte *p) {
    return (reinterpret_cast<uintptr_t>(p) & (W - 1)) == 0;
  }
  [[gnu::always_inline]] static V load(const Byte *a) { return S::load_in_page(a); }
  [[gnu::always_inline]] static u64 high(V x) { return S::mask(x); }
  [[gnu::always_inline]] static u64 equal(V x, Byte b) {
    return S::mask(S::template eq<Byte>(x, S::set1(b)));
  }
  [[gnu::always_inline]] static u64 at_least(V x, Byte b) {
    const V v = S::set1(b);
    return S::mask(S::template eq<Byte>(S::template min_u<Byte>(x, v), v));
  }
  // Bytes lo..hi, lo <= hi.
  [[gnu::always_inline]] static V in_range(V x, Byte lo, Byte hi) {
    const V d = S::template sub<Byte>(x, S::set1(lo));
    return S::template eq<Byte>(S::template min_u<Byte>(d, S::set1(Byte(hi - lo))), d);
  }
  // Bytes that are neither NUL nor from 0x80 up: a mask of the others.
  [[gnu::always_inline]] static u64 not_plain(V x) {
    return S::mask(S::or_(x, S::template eq<Byte>(x, S::zero())));
  }
  // A to Z lowered, every other byte as it is.
  [[gnu::always_inline]] static V lower(V x) {
    return S::or_(x, S::and_(in_range(x, 'A', 'Z'), S::set1(Byte{0x20})));
  }
  [[gnu::always_inline]] static u32 bits(u64 m) {
    if constexpr (W == 32) {
      return static_cast<u32>(__builtin_popcountll(m));  // x86-64-v3 has POPCNT
    } else {
      m = m - ((m >> 1) & 0x5555555555555555u);
      m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
      m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
      return static_cast<u32>((m * 0x0101010101010101u) >> 56);
    }
  }
};

// ---- characters a block at a time ------------------------------------------------

// The two size rules of the character walks: leading ones (stops at a NUL,
// 0xF8..0xFF are 5 to 8 bytes long) and the lead-byte patterns (no stop,
// 0xF8..0xFF are single bytes).
enum class char_rule { leading_ones, pattern };

// Where whole blocks stopped: p, the character start the walk goes on from;
// retry, the end of the block that did not fit the rule (the blocks are
// worth trying again from there on), or null when `take` refused.
struct char_stop {
  const Byte *p;
  const Byte *retry;
};

// From the character start p, block by block while every character of a
// block is a complete, well-formed tiling: each lead byte followed by
// exactly its continuation bytes and no other continuation byte, no NUL and
// (leading ones) no byte from 0xF8 up. The walk then counts exactly the
// bytes that are no continuation byte, whatever the rule. A character whose
// continuation bytes reach into the next block is taken with that block.
// take(chars, bytes) is asked before each block's characters are counted and
// may refuse them (a limit would fall among them).
template <u32 W, char_rule Rule, typename Take>
[[gnu::always_inline]] inline char_stop whole_characters(const Byte *p, Take take) {
  using T = text_ops<W>;
  const Byte *a = T::block_of(p);
  u64 valid = T::all & (T::all << (p - a));
  u64 carry = 0;  // continuation bytes of the character at p in this block
  for (;; a += W, valid = T::all) {
    if constexpr (Rule == char_rule::pattern) {
      // Without a NUL to stop at, a block is read only while a character
      // starting in it is wanted.
      if (carry == 0 && !take(0, 0)) return {p, nullptr};
    }
    const auto x = T::load(a);
    const u64 high = T::high(x);
    u64 stop = 0;
    if constexpr (Rule == char_rule::leading_ones) stop = T::equal(x, 0) | T::at_least(x, 0xF8);
    if (((high | stop | carry) & valid) == 0) {  // ASCII: a character a byte
      const u32 n = T::bits(valid);
      if (!take(n, n)) return {p, nullptr};
      p = a + W;
      continue;
    }
    if ((stop & valid) != 0) return {p, a + W};
    const u64 c0 = T::at_least(x, 0xC0);
    u64 lead = c0 & valid, lead3 = T::at_least(x, 0xE0) & valid,
        lead4 = T::at_least(x, 0xF0) & valid;
    if constexpr (Rule == char_rule::pattern) {
      const u64 single = T::at_least(x, 0xF8);
      lead &= ~single;
      lead3 &= ~single;
      lead4 &= ~single;
    }
    const u64 cont = high & ~c0 & valid;
    const u64 expect = carry | lead << 1 | lead3 << 2 | lead4 << 3;
    if ((expect & T::all) != cont) return {p, a + W};
    const u64 spill = expect >> W;
    if constexpr (Rule == char_rule::pattern) {
      // The next block is read for continuation bytes alone only in the
      // same page: the walk by patterns never reads them.
      if (spill != 0 && (reinterpret_cast<uintptr_t>(a + W) & 4095) == 0) return {p, a + W};
    }
    // A character running into the next block starts at the last lead byte.
    const u32 end = spill != 0 ? 63 - static_cast<u32>(__builtin_clzll(lead)) : W;
    const u32 n = T::bits(valid & ~cont & ((u64{1} << end) - 1)) + (carry != 0 ? 1 : 0);
    if (!take(n, static_cast<u32>(a + end - p))) return {p, nullptr};
    p = a + end;
    carry = spill;
  }
}

template <u32 W>
u32 utf8_len(const char *s) {
  if (s == nullptr) return 0;
  u32 count = 0;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  while (*p != 0) {
    const char_stop r = whole_characters<W, char_rule::leading_ones>(p, [&](u32 n, u32) {
      count += n;
      return true;
    });
    for (p = r.p; *p != 0 && p < r.retry; p = skip_leading_ones(p)) ++count;
  }
  return count;
}

template <u32 W>
u32 utf8_len_n(const char *s, u32 n) {
  if (s == nullptr || n == 0) return 0;
  u32 count = 0, budget = n;
  const Byte *p = reinterpret_cast<const Byte *>(s);
  while (*p != 0) {
    // A block whose bytes all lie before the budget's last byte counts whole.
    const char_stop r = whole_characters<W, char_rule::leading_ones>(p, [&](u32 k, u32 bytes) {
      if (budget <= bytes) return false;
      count += k;
      budget -= bytes;
      return true;
    });
    for (p = r.p; *p != 0 && (r.retry == nullptr || p < r.retry); p = skip_leading_ones(p)) {
      ++count;
      const u32 size = leading_ones_size(*p);
      if (budget <= size) return count;
      budget -= size;
    }
  }
  return count;
}

template <u32 W>
u32 utf8_size(const char *s, u32 count) {
  if (s == nullptr) return 0;
  const Byte *const start = reinterpret_cast<const Byte *>(s);
  const Byte *p = start;
  while (count != 0 && *p != 0) {
    const char_stop r = whole_characters<W, char_rule::leading_ones>(p, [&](u32 k, u32) {
      if (k > count) return false;
      count -= k;
      return true;
    });
    for (p = r.p; count != 0 && *p != 0 && (r.retry == nullptr || p < r.retry); --count)
      p = skip_leading_ones(p);
  }
  return static_cast<u32>(p - start);
}

template <u32 W>
u32 utf8_skip(const char *s, u32 n) {
  const Byte *const start = reinterpret_cast<const Byte *>(s);
  const Byte *p = start;
  while (n != 0) {
    const char_stop r = whole_characters<W, char_rule::pattern>(p, [&](u32 k, u32) {
      if (k > n || n == 0) return false;
      n -= k;
      return true;
    });
    for (p = r.p; n != 0 && (r.retry == nullptr || p < r.retry); --n) p += pattern_size(*p);
  }
  return static_cast<u32>(p - start);
}

// ---- lower-case copies -----------------------------------------------------------

template <u32 W>
void utf8_to_lower(char *dst, const char *src, Word size) {
  using T = text_ops<W>;
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = reinterpret_cast<const Byte *>(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  for (;;) {
    if (T::aligned(p)) {
      for (; out + W <= limit; p += W, out += W) {
        const auto x = T::load(p);
        if (T::not_plain(x) != 0) break;
        T::S::storeu(dst + out, T::lower(x));
      }
    }
    if (*p == 0 || out >= limit) break;
    const Byte c = *p;
    if (c < 0x80) {
      dst[out++] = static_cast<char>(ascii::to_lower(c));
      ++p;
      continue;
    }
    if (is_two_byte_lead(c)) {
      if (p[1] == 0) break;  // a sequence cut short by the NUL ends the text
      if (const Byte f = fold_latin1(c, p[1])) {
        dst[out++] = static_cast<char>(f);
        p += 2;
        continue;
      }
    }
    dst[out++] = static_cast<char>(c);
    ++p;
  }
  dst[out] = 0;
}

template <u32 W>
void utf8_clean_to_lower(char *dst, const char *src, Word *steps, Word size) {
  using T = text_ops<W>;
  if (dst == nullptr || src == nullptr || size <= 1) return;
  const Byte *p = reinterpret_cast<const Byte *>(src);
  u32 out = 0;
  const u32 limit = size - 1u;
  size_t since = 0;  // source bytes consumed since the last output byte
  // A step is 16 bits wide: with steps asked for, the output ends (as when
  // dst is full) rather than write a step that does not fit.
  const size_t max_step = steps != nullptr ? 0xFFFF : SIZE_MAX;
  auto put = [&](Byte c) {
    if (steps != nullptr) steps[out] = static_cast<Word>(since);
    since = 0;
    dst[out++] = static_cast<char>(c);
  };
  for (;;) {
    if (T::aligned(p)) {
      // A block of ASCII: its letters and digits, lowered, written without a
      // branch a byte (each byte is written and the output moves on past a
      // kept one); every other byte is dropped.
      for (; out + W <= limit && since + W <= max_step; p += W) {
        const auto x = T::load(p);
        if (T::not_plain(x) != 0) break;
        const auto low = T::lower(x);
        using S = typename T::S;
        const u64 keep = S::mask(S::or_(T::in_range(low, 'a', 'z'), T::in_range(low, '0', '9')));
        alignas(W) Byte b[W];
        S::store(b, low);
        for (u32 i = 0; i < W; ++i) {
          const u32 k = static_cast<u32>(keep >> i) & 1;
          ++since;
          if (steps != nullptr) steps[out] = static_cast<Word>(since);
          dst[out] = static_cast<char>(b[i]);
          out += k;
          since &= size_t{k} - 1;
        }
      }
    }
    if (*p == 0 || out >= limit || since > max_step) break;
    const Byte c = *p;
    if (c < 0x80) {
      ++p;
      ++since;
      if (since > max_step) break;
      if (ascii::is_letter(c) || ascii::is_digit(c)) put(ascii::to_lower(c));
      continue;
    }
    if (is_two_byte_lead(c)) {
      if (p[1] == 0) {  // cut short by the NUL: the lead alone is dropped
        ++p;
        ++since;
        continue;
      }
      const Byte f = fold_latin1(c, p[1]);
      p += 2;
      since += 2;
      if (f != 0 && since <= max_step) put(f);
      continue;
    }
    // Any other non-ASCII byte goes with the whole run of them behind it.
    do {
      ++p;
      ++since;
    } while (*p >= 0x80);
  }
  dst[out] = 0;
  if (steps != nullptr) {
    // 0 when the output ended early: nothing is consumed after that.
    steps[out] = static_cast<Word>(since <= max_step ? since : 0);
    steps[out + 1] = 0;
  }
}

// ---- code pages --------------------------------------------------------------------

// The converters write through Out: put(byte) and put(bytes, n), false
// when the buffer cannot grow, and reserve(n), a place for n bytes (null
// when the buffer cannot grow), which advance(n) then takes.
inline bool within(size_t done, int len) { return len <= 0 || done < static_cast<size_t>(len); }

// From the block-aligned p, whole blocks of ASCII with no NUL and no byte
// `alone` (a line-end byte its converter looks at with its neighbours),
// copied while the limit and the buffer leave room for them.
template <u32 W, typename Out>
[[gnu::always_inline]] inline void ascii_blocks(const Byte *&p, size_t &done, int len, Byte alone,
                                                Out &out) {
  using T = text_ops<W>;
  for (; len <= 0 || done + W <= static_cast<size_t>(len); p += W, done += W) {
    const auto x = T::load(p);
    if ((T::not_plain(x) | T::equal(x, alone)) != 0) return;
    char *at = out.reserve(W);
    if (at == nullptr) return;
    T::S::storeu(at, x);
    out.advance(W);
  }
}

// UTF-8 in, a character a unit: ASCII as it is (a CR put before a LF that
// follows no CR when crlf is on), every other character through to_page.
template <u32 W, typename Out>
void from_utf8_units(const Byte *p, int len, bool crlf, Byte (*to_page)(u32), Out &out) {
  using T = text_ops<W>;
  Byte prev = 0;  // the last ASCII byte taken, for the CR before a LF
  // The limit first: a caller may pass a field of exactly len characters
  // with no terminator behind it.
  for (size_t done = 0;;) {
    if (T::aligned(p) && within(done, len)) {
      const Byte *const first = p;
      // Without CR insertion a LF is a byte like any other (the NUL is
      // never in a block).
      ascii_blocks<W>(p, done, len, crlf ? Byte{'\n'} : Byte{0}, out);
      if (p != first) prev = p[-1];
    }
    if (!within(done, len) || *p == 0) break;
    ++done;
    const Byte c = *p;
    if (c < 0x80) {
      static constexpr Byte k_crlf[2] = {'\r', '\n'};
      const bool cr = c == '\n' && crlf && prev != '\r';
      if (!(cr ? out.put(k_crlf, 2) : out.put(c))) break;
      prev = c;
      ++p;
      continue;
    }
    const char *cursor = reinterpret_cast<const char *>(p);
    const u32 code = zeptool_UTF8toUC(&cursor);
    const Byte *next = reinterpret_cast<const Byte *>(cursor);
    // Invalid, truncated or ill-formed UTF-8 ends the text.
    if (!is_well_formed_utf8(code, static_cast<size_t>(next - p))) break;
    if (!out.put(to_page(code))) break;
    p = next;
  }
}

// A single-byte code page in, a byte a unit: ASCII as it is (a CR before a
// LF dropped), 0xA0 up as U+00A0 up, 0x80..0x9F through control (0: none,
// the replacement).
template <u32 W, typename Out>
void to_utf8_units(const Byte *p, int len, Word (*control)(Byte), Byte replacement, Out &out) {
  using T = text_ops<W>;
  for (size_t done = 0;;) {
    if (T::aligned(p) && within(done, len)) ascii_blocks<W>(p, done, len, '\r', out);
    if (!within(done, len) || *p == 0) break;
    ++done;
    const Byte c = *p++;
    if (c < 0x80) {
      // A CR before a LF is dropped: the LF alone ends the line.
      if ((c != '\r' || *p != '\n') && !out.put(c)) break;
      continue;
    }
    const Word code = c >= 0xA0 ? c : control(c);
    if (code == 0) {
      if (!out.put(replacement)) break;
      continue;
    }
    Byte unit[3];
    const int n = encode_utf8_16(code, unit);
    if (!out.put(unit, static_cast<size_t>(n))) break;
  }
}

}  // namespace zep::detail::ZEP_TARGET_NAME
