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
    return p - (reinterpret_cast<uintptr_t>(p) & (W - 1));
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

// ---- runs of plain bytes -----------------------------------------------------------

// Walks a text from p in aligned blocks. mark(x) gives the bytes of a block
// that need the walk byte by byte (the NUL always among them); the bytes
// between them come in runs: run(low, n) gets the n bytes of a run as
// transform(x) made them, at low, with W bytes readable there, and false
// from it stops the walk. step(q) handles the marked byte at q and returns
// the number of bytes it took (those behind q included, a NUL never), or 0
// to stop. A block is read only where a byte of the text lies.
template <u32 W, bool ClearPastEnd = false, typename Mark, typename Transform, typename Run,
          typename Step>
[[gnu::always_inline]] inline void runs(const Byte *p, Mark mark, Transform transform, Run run,
                                        Step step) {
  using T = text_ops<W>;
  using S = typename T::S;
  alignas(W) Byte low[2 * W];
  S::store(low + W, S::zero());  // what a run's read behind the block sees
  const Byte *a = T::block_of(p);
  u32 pos = static_cast<u32>(p - a);
  for (;;) {
    const auto x = T::load(a);
    const u64 m = mark(x);
    S::store(low, transform(x));
    // The copies store a run as a whole block: what follows the text's
    // terminator in its block (another object's bytes) reads as zeros, so
    // that none of it reaches the caller's output. Bytes before pos are
    // not the text's, or were walked already.
    if constexpr (ClearPastEnd) {
      if (const u64 z = T::equal(x, 0) >> pos; z != 0) {
        for (u32 i = pos + static_cast<u32>(__builtin_ctzll(z)); i < W; ++i) low[i] = 0;
      }
    }
    for (;;) {
      const u64 rest = m >> pos;
      const u32 k = rest != 0 ? pos + static_cast<u32>(__builtin_ctzll(rest)) : W;
      if (k > pos && !run(low + pos, k - pos)) return;
      if (k == W) {
        a += W;
        pos = 0;
        break;
      }
      const u32 n = step(a + k);
      if (n == 0) return;
      if ((pos = k + n) >= W) {
        const Byte *q = a + pos;
        a = T::block_of(q);
        pos = static_cast<u32>(q - a);
        break;
      }
    }
  }
}

// ---- lower-case copies -----------------------------------------------------------

template <u32 W>
void utf8_to_lower(char *dst, const char *src, Word size) {
  using T = text_ops<W>;
  using S = typename T::S;
  if (dst == nullptr || src == nullptr || size <= 1) return;
  u32 out = 0;
  const u32 limit = size - 1u;
  runs<W, true>(
      reinterpret_cast<const Byte *>(src), [](auto x) { return T::not_plain(x); },
      [](auto x) { return T::lower(x); },
      [&](const Byte *low, u32 n) {
        if (out + W <= limit) {
          S::storeu(dst + out, S::loadu(low));
          out += n;
        } else {
          for (u32 i = 0; i < n && out < limit; ++i) dst[out++] = static_cast<char>(low[i]);
        }
        return out < limit;
      },
      [&](const Byte *p) -> u32 {
        // Every byte from 0x80 up in a row, as the byte-by-byte walk takes
        // them, and on past a lone ASCII byte between two such runs (a space
        // between words).
        if (*p == 0) return 0;
        u32 i = 0;
        for (;;) {
          do {
            const u32 c = p[i];
            if (out >= limit) return 0;
            if (is_two_byte_lead(c)) {
              const u32 next = p[i + 1];
              if (next == 0) return 0;  // a sequence cut short by the NUL ends the text
              if (const Byte f = fold_latin1(c, next)) {
                dst[out++] = static_cast<char>(f);
                i += 2;
                continue;
              }
              if (is_cont(static_cast<Byte>(next)) && out + 1 < limit) {
                // Both bytes copied, as the two steps for them would.
                dst[out] = static_cast<char>(c);
                dst[out + 1] = static_cast<char>(next);
                out += 2;
                i += 2;
                continue;
              }
            }
            dst[out++] = static_cast<char>(c);  // copied unchanged, one byte a step
            ++i;
          } while (p[i] >= 0x80);
          const u32 c = p[i];
          if (c == 0 || p[i + 1] < 0x80 || out >= limit) return i;
          dst[out++] = static_cast<char>(ascii::to_lower(c));
          ++i;
        }
      });
  dst[out] = 0;
}

template <u32 W>
void utf8_clean_to_lower(char *dst, const char *src, Word *steps, Word size) {
  using T = text_ops<W>;
  using S = typename T::S;
  if (dst == nullptr || src == nullptr || size <= 1) return;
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
  // The runs are the letters and digits, lowered; every other byte goes
  // byte by byte.
  runs<W, true>(
      reinterpret_cast<const Byte *>(src),
      [](auto x) {
        const auto low = T::lower(x);
        return ~S::mask(S::or_(T::in_range(low, 'a', 'z'), T::in_range(low, '0', '9'))) & T::all;
      },
      [](auto x) { return T::lower(x); },
      [&](const Byte *low, u32 n) {
        if (out + W <= limit && since + 1 <= max_step) {
          S::storeu(dst + out, S::loadu(low));
          if (steps != nullptr) {
            steps[out] = static_cast<Word>(since + 1);
            for (u32 i = 1; i < n; ++i) steps[out + i] = 1;
          }
          since = 0;
          out += n;
          return out < limit;
        }
        for (u32 i = 0; i < n; ++i) {
          if (out >= limit || since > max_step) return false;
          if (++since > max_step) return false;
          put(low[i]);
        }
        return out < limit;
      },
      [&](const Byte *p) -> u32 {
        // Every byte in a row that is no letter or digit, as the byte-by-byte
        // walk takes them.
        u32 i = 0;
        for (;;) {
          const u32 c = p[i];
          if (c == 0 || out >= limit || since > max_step) return 0;
          if (c < 0x80) {
            const bool kept = ascii::is_letter(c) || ascii::is_digit(c);
            // A run of letters and digits goes back to the blocks, a lone one
            // before a byte from 0x80 up is taken here.
            if (kept && p[i + 1] < 0x80) return i;
            ++since;  // space, punctuation, control bytes: dropped
            if (since > max_step) return 0;
            if (kept) put(static_cast<Byte>(ascii::to_lower(c)));
            ++i;
          } else if (is_two_byte_lead(c)) {
            const u32 next = p[i + 1];
            if (next == 0) {  // cut short by the NUL: the lead alone is dropped
              ++since;
              ++i;
              continue;
            }
            const Byte f = fold_latin1(c, next);
            since += 2;
            i += 2;
            if (f != 0 && since <= max_step) put(f);
          } else {
            // Any other non-ASCII byte goes with the whole run of them behind it.
            do {
              ++i;
              ++since;
            } while (p[i] >= 0x80);
          }
        }
      });
  dst[out] = 0;
  if (steps != nullptr) {
    // 0 when the output ended early: nothing is consumed after that.
    steps[out] = static_cast<Word>(since <= max_step ? since : 0);
    steps[out + 1] = 0;
  }
}

// ---- code pages --------------------------------------------------------------------

// The converters write through Out: put(byte) and put(bytes, n), false
// when the buffer cannot grow, spare(n), a place for n bytes in the buffer
// as it is (null when they do not fit), of which advance(k) then takes k,
// and finish(), the closing NUL and the result.
inline bool within(size_t done, int len) { return len <= 0 || done < static_cast<size_t>(len); }

// A run of n ASCII units that the limit len allows after done: stored as a
// block where the buffer has room for one, else byte by byte (growing the
// buffer only as those bytes need, as far as it goes). False when the limit
// or the buffer ends the conversion.
template <u32 W, typename Out>
[[gnu::always_inline]] inline bool copy_run(const Byte *low, u32 n, size_t &done, int len,
                                            Out &out) {
  using S = simd<W>;
  u32 take = n;
  if (len > 0 && done + n > static_cast<size_t>(len)) take = static_cast<u32>(len - done);
  done += take;
  if (char *at = out.spare(W)) {
    S::storeu(at, S::loadu(low));
    out.advance(take);
  } else {
    for (u32 i = 0; i < take; ++i)
      if (!out.put(low[i])) return false;
  }
  return take == n;
}

// UTF-8 in, a character a unit: ASCII as it is (a CR put before a LF that
// follows no CR when crlf is on), every other character through ToPage.
template <u32 W, typename Out, Byte (*ToPage)(u32)>
char *from_utf8_units(const Byte *p, int len, bool crlf) {
  using T = text_ops<W>;
  Out out;
  Byte prev = 0;  // the last ASCII byte taken, for the CR before a LF
  size_t done = 0;
  // The limit first: a caller may pass a field of exactly len characters
  // with no terminator behind it.
  if (!within(done, len)) return out.finish();
  const Byte lf = crlf ? Byte{'\n'} : Byte{0};  // without CR insertion a LF is plain
  runs<W>(
      p, [lf](auto x) { return T::not_plain(x) | T::equal(x, lf); }, [](auto x) { return x; },
      [&](const Byte *low, u32 n) {
        prev = low[n - 1];
        return copy_run<W>(low, n, done, len, out) && within(done, len);
      },
      [&](const Byte *q) -> u32 {
        const Byte c = *q;
        if (c == 0) return 0;
        ++done;
        if (c < 0x80) {  // a LF with CR insertion on
          static constexpr Byte k_crlf[2] = {'\r', '\n'};
          if (!(prev != '\r' ? out.put(k_crlf, 2) : out.put(c))) return 0;
          prev = c;
          return within(done, len) ? 1 : 0;
        }
        // Every character from U+0080 up in a row.
        u32 i = 0;
        do {
          if (i != 0) ++done;
          // The decoding of zeptool_UTF8toUC, inlined.
          const decoded d = decode_utf8(q + i);
          // Invalid, truncated or ill-formed UTF-8 ends the text.
          if (!is_well_formed_utf8(d.code, d.size) || !out.put(ToPage(d.code))) return 0;
          i += d.size;
          if (!within(done, len)) return 0;
        } while (q[i] >= 0x80);
        return i;
      });
  return out.finish();
}

// A single-byte code page in, a byte a unit: ASCII as it is (a CR before a
// LF dropped), 0xA0 up as U+00A0 up, 0x80..0x9F through Control (0: none,
// the replacement).
template <u32 W, typename Out, Word (*Control)(Byte), Byte Replacement>
char *to_utf8_units(const Byte *p, int len) {
  using T = text_ops<W>;
  Out out;
  size_t done = 0;
  if (!within(done, len)) return out.finish();
  runs<W>(
      p, [](auto x) { return T::not_plain(x) | T::equal(x, '\r'); }, [](auto x) { return x; },
      [&](const Byte *low, u32 n) {
        return copy_run<W>(low, n, done, len, out) && within(done, len);
      },
      [&](const Byte *q) -> u32 {
        const Byte c = *q;
        if (c == 0) return 0;
        if (c < 0x80) {
          ++done;
          // A CR before a LF is dropped: the LF alone ends the line.
          if (q[1] != '\n' && !out.put(c)) return 0;
          return within(done, len) ? 1 : 0;
        }
        // Every byte from 0x80 up in a row.
        u32 i = 0;
        do {
          ++done;
          const Byte b = q[i++];
          bool put;
          if (const Word code = b >= 0xA0 ? b : Control(b); code == 0) {
            put = out.put(Replacement);
          } else {
            Byte unit[3];
            const int n = encode_utf8_16(code, unit);
            put = out.put(unit, static_cast<size_t>(n));
          }
          if (!put || !within(done, len)) return 0;
        } while (q[i] >= 0x80);
        return i;
      });
  return out.finish();
}

}  // namespace zep::detail::ZEP_TARGET_NAME
