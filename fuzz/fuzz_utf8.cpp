// SPDX-License-Identifier: MIT
// fuzz_utf8.cpp: every UTF-8 function of the toolkit on any bytes: the
// counters, the steppers, the decoder, the lower-casing and cleaning copies
// and the search. Outputs go to blocks exactly as large as the size passed.
// Beyond "nothing read or written out of bounds": counts stay within the
// text, steps move forwards or backwards as they say, the decoder reads
// every well-formed character as RFC 3629 has it, the 16-bit encoder and the
// decoder round trip, and a text always contains itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "support.h"
#include "support/versions.h"
#include "utf8_reference.h"
#include "zeptool.h"

namespace {
using zep::fuzz::fail;
using zep::fuzz::Text;

// Size of the character a byte begins by the pattern rule.
u32 pattern_size(Byte b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  // Continuation bytes and 0xF8 and above count as one byte, so a walk that adds this size moves
  // on at any byte. Only lead bits are tested: 0xC0 gives 2 and 0xF5 gives 4, though
  // well_formed_length refuses both.
  return 1;
}

void counters_and_steppers(const Text &t, u32 n_draw, u32 pos_draw) {
  const char *s = t.str();
  // The input may hold zero bytes, so the text ends at the first one, which can come before
  // t.size().
  const u32 len = static_cast<u32>(strlen(s));
  if (zeptool_UTF8len(s) > len) fail("UTF8len %u above %u bytes", zeptool_UTF8len(s), len);
  const u32 n = n_draw % (len + 2);
  if (zeptool_UTF8lenN(s, n) > n) fail("UTF8lenN(%u) is %u", n, zeptool_UTF8lenN(s, n));
  // The draw is passed unreduced, so character counts far above the text's length must still stop
  // at its end.
  if (zeptool_UTF8size(s, n_draw) > len) fail("UTF8size(%u) beyond the text", n_draw);
  if (zeptool_UTF8len(nullptr) != 0 || zeptool_UTF8lenN(nullptr, 5) != 0 ||
      zeptool_UTF8size(nullptr, 5) != 0)
    fail("a null text is counted");

  // Character starts by the pattern rule that lie inside the text.
  u32 starts = 0, off = 0;
  // A cut-off last character carries off past len: for the single byte 0xE2, off goes from 0 to 3
  // and starts is 1.
  for (; off < len; off += pattern_size(static_cast<Byte>(s[off]))) {
    const short cs = zeptool_UTF8charSize(s + off);
    if (static_cast<u32>(cs) != pattern_size(static_cast<Byte>(s[off])))
      fail("UTF8charSize at %u is %d", off, cs);
    ++starts;
  }
  // With k no larger than starts, each lead byte read in the loop below lies inside the text,
  // although the final sum may not. For the lone 0xE2 and k = 1, want is 3, and UTF8skipChr must
  // give that too, not 1.
  const u32 k = starts == 0 ? 0 : n_draw % (starts + 1);
  u32 want = 0;
  for (u32 j = 0; j < k; ++j) want += pattern_size(static_cast<Byte>(s[want]));
  if (zeptool_UTF8skipChr(s, k) != want) fail("UTF8skipChr(%u) is not %u", k, want);

  // pos runs from 0 to len + 1. UTF8prevChr gets it capped at len, while UTF8nextChr also gets the
  // position past the terminator.
  const u32 pos = pos_draw % (len + 2);
  const u32 prev = zeptool_UTF8prevChr(s, pos <= len ? pos : len);
  if (prev != 0 && prev >= pos) fail("UTF8prevChr(%u) is %u", pos, prev);
  const u32 next = zeptool_UTF8nextChr(s, pos, len);
  // Inside the text a step is 1 to 4 bytes; from len or len + 1 the answer must be len itself.
  if (pos < len ? next <= pos || next > pos + 4 : next != len)
    fail("UTF8nextChr(%u, %u) is %u", pos, len, next);
}

// Every version of the walks and copies, not only the one this processor
// runs, gives what the public function gives (whose properties the checks
// here hold it to), outputs and steps alike.
void every_version(const Text &t, u32 n_draw, Word size) {
  using t_len = u32(const char *);
  using t_count = u32(const char *, u32);
  using t_lower = void(char *, const char *, Word);
  using t_clean = void(char *, const char *, Word *, Word);
  // The lists are static, so the lookup by name happens once per process and not on each input.
  static const auto len = zep::test::versions_named<t_len>("utf8_len");
  static const auto len_n = zep::test::versions_named<t_count>("utf8_len_n");
  static const auto size_of = zep::test::versions_named<t_count>("utf8_size");
  static const auto skip = zep::test::versions_named<t_count>("utf8_skip");
  static const auto lower = zep::test::versions_named<t_lower>("utf8_to_lower");
  static const auto clean = zep::test::versions_named<t_clean>("utf8_clean_to_lower");
  // An empty list would let its loop below pass without comparing anything.
  if (len.empty() || len_n.empty() || size_of.empty() || skip.empty() || lower.empty() ||
      clean.empty())
    fail("a walk has no versions recorded");
  const char *s = t.str();
  const u32 bytes = static_cast<u32>(strlen(s));
  for (const auto &f : len)
    if (f(s) != zeptool_UTF8len(s)) fail("%s differs", f.name.c_str());
  const u32 n = n_draw % (bytes + 2);
  for (const auto &f : len_n)
    if (f(s, n) != zeptool_UTF8lenN(s, n)) fail("%s(%u) differs", f.name.c_str(), n);
  for (const auto &f : size_of)
    if (f(s, n_draw) != zeptool_UTF8size(s, n_draw)) fail("%s(%u) differs", f.name.c_str(), n_draw);
  u32 starts = 0;
  for (u32 off = 0; off < bytes; off += pattern_size(static_cast<Byte>(s[off]))) ++starts;
  const u32 k = n_draw % (starts + 1);
  for (const auto &f : skip)
    if (f(s, k) != zeptool_UTF8skipChr(s, k)) fail("%s(%u) differs", f.name.c_str(), k);

  // The extra byte gives size 0 a real block and leaves a zero after the size bytes offered to the
  // copy, so strcmp has an end.
  std::string want(size_t{size} + 1, '\0'), got(size_t{size} + 1, '\0');
  // The step comparison reads up to index strlen + 1, which can be size + 1, hence size + 2
  // entries.
  std::vector<Word> want_steps(size_t{size} + 2), got_steps(size_t{size} + 2);
  zeptool_UTF8ToLower(want.data(), s, size);
  for (const auto &f : lower) {
    // Clearing removes the previous version's output, which could otherwise hide a version that
    // writes too little.
    got.assign(size_t{size} + 1, '\0');
    f(got.data(), s, size);
    if (strcmp(want.c_str(), got.c_str()) != 0) fail("%s(size %u) differs", f.name.c_str(), size);
  }
  zeptool_CleanUTF8ToLower(want.data(), s, want_steps.data(), size);
  for (const auto &f : clean) {
    got.assign(size_t{size} + 1, '\0');
    f(got.data(), s, got_steps.data(), size);
    if (strcmp(want.c_str(), got.c_str()) != 0) fail("%s(size %u) differs", f.name.c_str(), size);
    if (size > 1)
      for (size_t j = 0; j <= strlen(want.c_str()) + 1; ++j)
        if (want_steps[j] != got_steps[j]) fail("%s step %zu differs", f.name.c_str(), j);
  }
}

void decoder(const Text &t, Word code) {
  const char *cur = t.str();
  const char *const end = t.str() + strlen(t.str());
  for (;;) {
    const char *before = cur;
    const u32 c = zeptool_UTF8toUC(&cur);
    if (cur < before || cur > end + 1) fail("the cursor left the text");
    // The terminator counts as a well-formed character of one byte, so there the decoder must give
    // 0 and step to end + 1. On malformed bytes only the cursor's bounds are checked.
    if (const unsigned n = zep::fuzz::well_formed_length(before)) {
      if (c != zep::fuzz::well_formed_code(before, n) || cur != before + n)
        fail("the well-formed character at %td decodes to U+%04X over %td bytes", before - t.str(),
             c, cur - before);
    }
    // Going on after a 0 could read past the terminator, and a cursor that stays put would loop
    // forever.
    if (cur == before || c == 0) break;
  }
  if (zeptool_UTF8toUC(nullptr) != 0) fail("a null cursor decodes");
  const char *u = zeptool_GetUTF8_16(code);
  const Text copy(u, strlen(u));
  const char *c = copy.str();
  const u32 back = zeptool_UTF8toUC(&c);
  // Code 0 is exempt because strlen cannot measure an encoded zero. Every other 16-bit value must
  // round trip, even 0xD800 to 0xDFFF, whose three-byte forms well_formed_length refuses. The zero
  // at c shows that the whole encoding was used.
  if (code != 0 && (back != code || *c != '\0'))
    fail("U+%04X encodes to %zu bytes that decode to U+%04X", code, copy.size(), back);
}

void copies(const Text &t, Word size, bool with_steps) {
  const char *s = t.str();
  const size_t len = strlen(s);
  char *dst = static_cast<char *>(malloc(size));
  zeptool_UTF8ToLower(dst, s, size);
  // strnlen gives size when the block holds no zero. Sizes 0 and 1 are exempt here, whereas
  // ToLower below must terminate even a one-byte block.
  if (size > 1 && strnlen(dst, size) >= size) fail("UTF8ToLower left no NUL in %u bytes", size);
  ToLower(dst, s, size);
  if (size > 0 && strnlen(dst, size) >= size) fail("ToLower left no NUL in %u bytes", size);
  // The output length k is at most size - 1, so the entry read at k + 1 needs size + 1 entries.
  Word *steps =
      with_steps ? static_cast<Word *>(malloc((size_t{size} + 1) * sizeof(Word))) : nullptr;
  zeptool_CleanUTF8ToLower(dst, s, steps, size);
  if (size > 1) {
    const size_t k = strnlen(dst, size);
    if (k >= size) fail("CleanUTF8ToLower left no NUL in %u bytes", size);
    if (steps != nullptr) {
      size_t consumed = 0;
      // The sum includes the terminator's own entry. Output cut short by size may consume less
      // than the text, so len is only an upper bound; the entry after must be 0.
      for (size_t j = 0; j <= k; ++j) consumed += steps[j];
      if (consumed > len || steps[k + 1] != 0)
        fail("CleanUTF8ToLower steps add up to %zu of %zu bytes", consumed, len);
    }
  }
  zeptool_UTF8ToLower(nullptr, s, size);
  zeptool_CleanUTF8ToLower(nullptr, s, steps, size);
  free(steps);
  free(dst);
}

void search(const std::string &text, const std::string &pattern) {
  const Text t(text.data(), text.size()), p(pattern.data(), pattern.size());
  const int r = zeptool_UTF8strstr(t.str(), p.str());
  if (r != 0 && r != 1 && r != -1 && r != -32) fail("UTF8strstr gives %d", r);
  const size_t tl = strlen(t.str());
  // The doubled length limits this check to texts of at most 32511 bytes; the empty text is left
  // out.
  if (tl != 0 && 2 * tl <= 65022 && zeptool_UTF8strstr(t.str(), t.str()) != 0)
    fail("a text of %zu bytes does not contain itself", tl);
  if (zeptool_UTF8strstr(nullptr, p.str()) != -1 || zeptool_UTF8strstr(t.str(), nullptr) != -1)
    fail("a null argument searched");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  // FuzzedDataProvider takes integers from the end of the input and strings from its front, so
  // changing the order or types of these draws changes what saved inputs mean.
  const u32 n_draw = in.ConsumeIntegral<u32>();
  const u32 pos_draw = in.ConsumeIntegral<u32>();
  const Word code = in.ConsumeIntegral<Word>();
  const Word out_size = in.ConsumeIntegral<Word>() % 600;
  const bool with_steps = in.ConsumeBool();
  const std::string pattern = in.ConsumeRandomLengthString(300);
  // This takes everything left, so it must stay the last draw.
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const Text t(rest.data(), rest.size());
  counters_and_steppers(t, n_draw, pos_draw);
  decoder(t, code);
  copies(t, out_size, with_steps);
  every_version(t, n_draw, out_size);
  // The raw strings are passed because search makes its own exact-size copies of both.
  search(rest, pattern);
  return 0;
}
