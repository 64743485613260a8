// SPDX-License-Identifier: MIT
// text_bench.cpp: the text toolkit beside the libraries a user would take
// instead, "text/<function>/<implementation>/<input>/<bytes>", bytes per
// second over the input's bytes, so that two figures of one function, input
// and size make a ratio (bench/text-ratios prints them).
//
// Inputs, each cut at a character boundary to 64 B, 4 KiB and 1 MiB:
// "headers" the system's C headers as they lie in /usr/include (mostly
// ASCII), "accented" prose with a quarter of its letters accented, "euro"
// prose with euro signs, curly quotes and dashes, "cyrillic" Cyrillic words
// with some CJK. Beside them, as ceilings over the same bytes: "load" (a
// plain loop of 32-byte loads) and "memcpy".
//
// Peers, each when the build found it (ZEP_BENCH_GLIB, ZEP_BENCH_ICU,
// ZEP_BENCH_B64; iconv and the C library always): glib's UTF-8 functions and
// Base64, ICU's UTF-8 macros, case mapping and converters, iconv, libb64,
// snprintf, localtime_r/gmtime_r with strftime, strptime, strtoul.
//
// The toolkit's lengths are 16 bits where its header says Word (Base64, the
// lower-casings, the accent-blind search): over 1 MiB it runs through pieces
// a caller would cut (NUL-terminated copies below 64 KiB, cut at character
// boundaries), the peers through the whole text at once.
#include <dirent.h>
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "zeptool.h"

#ifdef ZEP_BENCH_GLIB
#include <glib.h>
#endif
#ifdef ZEP_BENCH_ICU
#include <unicode/ucasemap.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>
#endif
#ifdef ZEP_BENCH_B64
extern "C" {
#include <b64/cdecode.h>
#include <b64/cencode.h>
}
#endif

namespace {
using namespace zep::bench;

constexpr long k_text_sizes[] = {64, 4096, 1L << 20};
constexpr size_t k_most = size_t{1} << 20;

// ---- the inputs --------------------------------------------------------------

bool is_lead(Byte b) { return b < 0x80 || b >= 0xC0; }

// Appends the regular files under dir in name order (directories after the
// files of their parent) until out holds at least want bytes.
void read_tree(const std::string &dir, std::string &out, size_t want) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (const dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> dirs;
  for (const std::string &n : names) {
    if (out.size() >= want) return;
    const std::string path = dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      dirs.push_back(path);
    } else if (S_ISREG(st.st_mode)) {
      if (FILE *f = fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, got);
        fclose(f);
      }
    }
  }
  for (const std::string &d : dirs) read_tree(d, out, want);
}

std::string headers() {
  std::string s;
  read_tree("/usr/include", s, k_most + 4096);
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// Prose from a fixed word list, one word in eight ending a sentence.
template <typename Word>
std::string prose(Word word) {
  std::mt19937 rng(33);
  std::string s;
  for (unsigned n = 0; s.size() < k_most + 4096; ++n) {
    s += word(rng);
    s += (rng() % 8 == 0) ? ".\n" : " ";
  }
  return s;
}

const char *const k_words[] = {"the",  "of",     "and",   "river", "morning", "house",
                               "they", "walked", "along", "quiet", "street",  "window",
                               "a",    "letter", "from",  "her",   "brother", "summer"};

std::string accented() {
  // Latin-1 letters as UTF-8, capital and small, every one of them folded
  // or not by the toolkit alike.
  const char *const acc[] = {"é", "è", "à", "ü", "ö", "ñ", "ç", "â", "ê", "ô", "É", "Ü", "ß", "ø"};
  return prose([&](std::mt19937 &rng) {
    std::string w;
    for (const char *p = k_words[rng() % 18]; *p; ++p)
      if (rng() % 4 == 0)
        w += acc[rng() % 14];
      else
        w += *p;
    return w;
  });
}

std::string euro() {
  return prose([](std::mt19937 &rng) {
    std::string w = k_words[rng() % 18];
    switch (rng() % 6) {
      case 0:
        return "\u201C" + w + "\u201D";
      case 1:
        return std::to_string(rng() % 1000) + ",50 \u20AC";
      case 2:
        return w + "\u2019s";
      case 3:
        return std::string("\u2013 ") + w;
      default:
        return w;
    }
  });
}

std::string cyrillic() {
  const char *const cyr[] = {"и",    "в",   "не",   "на",   "что",  "город", "утром", "письмо",
                             "река", "дом", "окно", "брат", "лето", "тихий", "улица"};
  const char *const cjk[] = {"東京", "日本語", "中文", "北京", "漢字"};
  return prose([&](std::mt19937 &rng) {
    return std::string(rng() % 10 == 0 ? cjk[rng() % 5] : cyr[rng() % 15]);
  });
}

struct Input {
  const char *name;
  std::string full;
};

std::vector<Input> &inputs() {
  static std::vector<Input> in = {
      {"headers", headers()}, {"accented", accented()}, {"euro", euro()}, {"cyrillic", cyrillic()}};
  return in;
}

// One input cut to a size, in every form the benchmarks read it.
struct Text {
  std::string utf8;    // at most the size, cut before a character
  u32 chars = 0;       // characters (bytes that start one)
  std::string latin1;  // the toolkit's ISO 8859-1 of it, same characters
  std::string cp1252;  // the toolkit's Windows-1252 of it
  // utf8 in pieces below 64 KiB, each NUL-terminated, cut before a character.
  std::vector<std::string> pieces;
  std::vector<Byte> b64_out;
  std::string b64_text;  // the toolkit's Base64 of utf8, in pieces of k_b64_chars
};

constexpr u32 k_piece = 60000;
constexpr u32 k_b64_bytes = 48000;  // a multiple of 3 whose encoding fits a Word
constexpr u32 k_b64_chars = k_b64_bytes / 3 * 4;

Text make_text(const std::string &full, size_t size) {
  Text t;
  size_t n = std::min(size, full.size());
  while (n > 0 && !is_lead(Byte(full[n]))) --n;
  t.utf8 = full.substr(0, n);
  for (char c : t.utf8) t.chars += is_lead(Byte(c));
  t.latin1 = zeptool_UTF8toISO8859_1(t.utf8.c_str(), 0, 0);
  t.cp1252 = zeptool_UTF8toCP1252(t.utf8.c_str(), 0);
  for (size_t at = 0; at < n;) {
    size_t end = std::min(n, at + k_piece);
    while (end < n && !is_lead(Byte(t.utf8[end]))) --end;
    t.pieces.push_back(t.utf8.substr(at, end - at));
    at = end;
  }
  t.b64_out.resize(n + 64);
  std::vector<char> chars(k_b64_chars + 4);
  for (size_t at = 0; at < n; at += k_b64_bytes) {
    const Word len = Word(std::min<size_t>(k_b64_bytes, n - at));
    const u32 got = zeptool_EncodeB64(reinterpret_cast<const Byte *>(t.utf8.data() + at), len,
                                      chars.data(), Word(chars.size()));
    t.b64_text.append(chars.data(), got);
  }
  return t;
}

// Texts are made on the first benchmark that needs them, and kept.
const Text &text(size_t input, size_t size) {
  static std::vector<Text> made[4][3];
  const size_t k = size == 64 ? 0 : size == 4096 ? 1 : 2;
  std::vector<Text> &slot = made[input][k];
  if (slot.empty()) slot.push_back(make_text(inputs()[input].full, size));
  return slot[0];
}

std::vector<char> &scratch() {
  static std::vector<char> s(4 * k_most + 4096);
  return s;
}

// Registers "text/<fn>/<impl>/<input>/<bytes>" for every input and size.
// run(text, state) holds the timed loop; the bytes counted are the input's.
template <typename Run>
void add_text(const std::string &fn, const std::string &impl, Run run) {
  for (size_t i = 0; i < 4; ++i) {
    auto *b = benchmark::RegisterBenchmark(
        ("text/" + fn + "/" + impl + "/" + inputs()[i].name).c_str(),
        [i, run](benchmark::State &st) {
          const Text &t = text(i, size_t(st.range(0)));
          run(t, st);
          st.SetBytesProcessed(int64_t(t.utf8.size()) * st.iterations());
        });
    for (long s : k_text_sizes) b->Arg(s);
  }
}

// The plain 32-byte load loop over the same bytes, its result depending on
// every byte.
using vec32 = long long __attribute__((vector_size(32)));
[[gnu::noinline, gnu::target("avx2")]] u64 load32(const char *p, size_t bytes) {
  vec32 a = {}, b = {};
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    vec32 x, y;
    memcpy(&x, p + i, 32);
    memcpy(&y, p + i + 32, 32);
    a |= x;
    b |= y;
  }
  u64 r = 0;
  for (; i < bytes; ++i) r |= Byte(p[i]);
  const vec32 all = a | b;
  return r | u64(all[0] | all[1] | all[2] | all[3]);
}

// ---- character walks -----------------------------------------------------------

void register_lengths() {
  add_text("ceiling", "load", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return load32(t.utf8.data(), t.utf8.size()); });
  });
  add_text("ceiling", "memcpy", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] { return memcpy(out, t.utf8.data(), t.utf8.size()); });
  });

  add_text("UTF8len", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return zeptool_UTF8len(t.utf8.c_str()); });
  });
  add_text("UTF8lenN", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return zeptool_UTF8lenN(t.utf8.c_str(), u32(t.utf8.size())); });
  });
  add_text("UTF8size", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return zeptool_UTF8size(t.utf8.c_str(), t.chars); });
  });
  add_text("UTF8skipChr", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return zeptool_UTF8skipChr(t.utf8.c_str(), t.chars); });
  });
  add_text("UTF8nextChr", "zep", [](const Text &t, benchmark::State &st) {
    const char *s = t.utf8.c_str();
    const u32 len = u32(t.utf8.size());
    timed(st, [&] {
      u32 n = 0;
      for (u32 pos = 0; pos < len; ++n) pos = zeptool_UTF8nextChr(s, pos, len);
      return n;
    });
  });
  add_text("UTF8prevChr", "zep", [](const Text &t, benchmark::State &st) {
    const char *s = t.utf8.c_str();
    timed(st, [&] {
      u32 n = 0;
      for (u32 pos = u32(t.utf8.size()); pos > 0; ++n) pos = zeptool_UTF8prevChr(s, pos);
      return n;
    });
  });
  add_text("UTF8toUC", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      const char *p = t.utf8.c_str(), *end = p + t.utf8.size();
      u32 sum = 0;
      while (p < end) {
        const char *at = p;
        sum += zeptool_UTF8toUC(&p);
        if (p == at) ++p;  // ill-formed: step over it as the peers do
      }
      return sum;
    });
  });

#ifdef ZEP_BENCH_GLIB
  add_text("UTF8len", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return g_utf8_strlen(t.utf8.c_str(), -1); });
  });
  add_text("UTF8lenN", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return g_utf8_strlen(t.utf8.c_str(), gssize(t.utf8.size())); });
  });
  auto offset = [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return g_utf8_offset_to_pointer(t.utf8.c_str(), t.chars) - t.utf8.c_str(); });
  };
  add_text("UTF8size", "glib", offset);
  add_text("UTF8skipChr", "glib", offset);
  add_text("UTF8nextChr", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      u32 n = 0;
      for (const char *p = t.utf8.c_str(), *end = p + t.utf8.size(); p < end; ++n)
        p = g_utf8_next_char(p);
      return n;
    });
  });
  add_text("UTF8prevChr", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      u32 n = 0;
      const char *s = t.utf8.c_str();
      for (const char *p = s + t.utf8.size(); p && p > s; ++n) p = g_utf8_find_prev_char(s, p);
      return n;
    });
  });
  add_text("UTF8toUC", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      u32 sum = 0;
      for (const char *p = t.utf8.c_str(), *end = p + t.utf8.size(); p < end;
           p = g_utf8_next_char(p))
        sum += g_utf8_get_char(p);
      return sum;
    });
  });
#endif

#ifdef ZEP_BENCH_ICU
  // ICU's counting loop, one character a step; also the walk of nextChr.
  auto count = [](const Text &t, benchmark::State &st) {
    const uint8_t *s = reinterpret_cast<const uint8_t *>(t.utf8.data());
    const int32_t len = int32_t(t.utf8.size());
    timed(st, [&] {
      u32 n = 0;
      for (int32_t i = 0; i < len; ++n) U8_FWD_1(s, i, len);
      return n;
    });
  };
  add_text("UTF8len", "icu", count);
  add_text("UTF8lenN", "icu", count);
  auto fwd_n = [](const Text &t, benchmark::State &st) {
    const uint8_t *s = reinterpret_cast<const uint8_t *>(t.utf8.data());
    const int32_t len = int32_t(t.utf8.size());
    timed(st, [&] {
      int32_t i = 0;
      U8_FWD_N(s, i, len, int32_t(t.chars));
      return i;
    });
  };
  add_text("UTF8size", "icu", fwd_n);
  add_text("UTF8skipChr", "icu", fwd_n);
  add_text("UTF8nextChr", "icu", count);
  add_text("UTF8prevChr", "icu", [](const Text &t, benchmark::State &st) {
    const uint8_t *s = reinterpret_cast<const uint8_t *>(t.utf8.data());
    timed(st, [&] {
      u32 n = 0;
      for (int32_t i = int32_t(t.utf8.size()); i > 0; ++n) U8_BACK_1(s, 0, i);
      return n;
    });
  });
  add_text("UTF8toUC", "icu", [](const Text &t, benchmark::State &st) {
    const uint8_t *s = reinterpret_cast<const uint8_t *>(t.utf8.data());
    const int32_t len = int32_t(t.utf8.size());
    timed(st, [&] {
      u32 sum = 0;
      for (int32_t i = 0; i < len;) {
        UChar32 c;
        U8_NEXT(s, i, len, c);
        sum += u32(c);
      }
      return sum;
    });
  });
#endif
}

// ---- lower-casing and the accent-blind search -----------------------------------

template <typename F>
u32 each_piece(const Text &t, F f) {
  u32 r = 0;
  for (const std::string &p : t.pieces) r += f(p);
  return r;
}

void register_case() {
  add_text("UTF8ToLower", "zep", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] {
      return each_piece(t, [&](const std::string &p) {
        zeptool_UTF8ToLower(out, p.c_str(), Word(p.size() + 1));
        return u32(Byte(out[0]));
      });
    });
  });
  add_text("CleanUTF8ToLower", "zep", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] {
      return each_piece(t, [&](const std::string &p) {
        zeptool_CleanUTF8ToLower(out, p.c_str(), nullptr, Word(p.size() + 1));
        return u32(Byte(out[0]));
      });
    });
  });
  // A pattern that occurs in no input: the whole text is searched.
  static const char k_absent[] = "Zqxj-Wvkq";
  add_text("UTF8strstr", "zep", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      return each_piece(
          t, [&](const std::string &p) { return u32(zeptool_UTF8strstr(p.c_str(), k_absent)); });
    });
  });
  add_text("UTF8strstr", "strstr", [](const Text &t, benchmark::State &st) {
    timed(st, [&] { return strstr(t.utf8.c_str(), k_absent); });
  });
#ifdef ZEP_BENCH_GLIB
  add_text("UTF8ToLower", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      gchar *l = g_utf8_strdown(t.utf8.c_str(), gssize(t.utf8.size()));
      const Byte r = Byte(l[0]);
      g_free(l);
      return r;
    });
  });
  // Case folding both sides and a plain search: glib's case-blind search.
  add_text("UTF8strstr", "glib", [](const Text &t, benchmark::State &st) {
    timed(st, [&] {
      gchar *h = g_utf8_casefold(t.utf8.c_str(), gssize(t.utf8.size()));
      gchar *n = g_utf8_casefold(k_absent, -1);
      const bool found = strstr(h, n) != nullptr;
      g_free(h);
      g_free(n);
      return found;
    });
  });
#endif
#ifdef ZEP_BENCH_ICU
  // ICU's UTF-8 case mapping, lower case and (the nearest it comes to the
  // clean form) case folding.
  using Map = int32_t (*)(const UCaseMap *, char *, int32_t, const char *, int32_t, UErrorCode *);
  auto icu_case = [](Map map_text) {
    return [map_text](const Text &t, benchmark::State &st) {
      UErrorCode e = U_ZERO_ERROR;
      UCaseMap *map = ucasemap_open("", 0, &e);
      char *out = scratch().data();
      const int32_t cap = int32_t(scratch().size());
      timed(st, [&] {
        UErrorCode err = U_ZERO_ERROR;
        return map_text(map, out, cap, t.utf8.data(), int32_t(t.utf8.size()), &err);
      });
      ucasemap_close(map);
    };
  };
  add_text("UTF8ToLower", "icu", icu_case(ucasemap_utf8ToLower));
  add_text("CleanUTF8ToLower", "icu", icu_case(ucasemap_utf8FoldCase));
#endif
}

// ---- code pages --------------------------------------------------------------

// iconv as a user would drive it to the toolkit's result: what the target
// cannot hold becomes "_" and the conversion goes on after the character.
// The input goes in steps of 256 bytes: glibc's iconv works through all the
// input it is given before it reports a character it cannot convert, so
// one call over the whole text would make the fall-backs quadratic.
size_t iconv_all(iconv_t cd, const std::string &in, char *out, size_t cap) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *src = const_cast<char *>(in.data());
  char *const end = src + in.size();
  char *dst = out;
  size_t room = cap;
  while (src < end) {
    size_t step = std::min<size_t>(256, size_t(end - src));
    const size_t given = step;
    if (iconv(cd, &src, &step, &dst, &room) != size_t(-1)) continue;
    if (errno == EINVAL && given < size_t(end - src) + step) continue;  // cut by the step
    if (errno != EILSEQ || room == 0) break;
    *dst++ = '_';
    --room;
    do ++src;
    while (src < end && !is_lead(Byte(*src)));
  }
  return size_t(dst - out);
}

struct CodePage {
  const char *zep_name, *iconv_name, *icu_name;
  char *(*from_utf8)(const char *, int);
  char *(*to_utf8)(const char *, int);
  const std::string Text::*single;
};

char *utf8_to_latin1(const char *s, int len) { return zeptool_UTF8toISO8859_1(s, len, 0); }

const CodePage k_pages[] = {
    {"ISO8859_1", "ISO-8859-1", "ISO-8859-1", utf8_to_latin1, zeptool_ISO8859_1toUTF8,
     &Text::latin1},
    {"CP1252", "CP1252", "windows-1252", zeptool_UTF8toCP1252, zeptool_CP1252toUTF8, &Text::cp1252},
};

#ifdef ZEP_BENCH_ICU
// ICU's one-call conversion between two converters, "_" for what the target
// cannot hold.
void icu_convert(const char *to_name, const char *from_name, const std::string &in,
                 benchmark::State &st) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter *target = ucnv_open(to_name, &e), *source = ucnv_open(from_name, &e);
  ucnv_setSubstChars(target, "_", 1, &e);
  char *const out = scratch().data();
  const char *const limit = out + scratch().size();
  timed(st, [&] {
    UErrorCode err = U_ZERO_ERROR;
    char *dst = out;
    const char *src = in.data();
    ucnv_convertEx(target, source, &dst, limit, &src, src + in.size(), nullptr, nullptr, nullptr,
                   nullptr, true, true, &err);
    return dst - out;
  });
  ucnv_close(target);
  ucnv_close(source);
}
#endif

void register_code_pages() {
  for (const CodePage &cp : k_pages) {
    const std::string to = std::string("UTF8to") + cp.zep_name;
    const std::string from = std::string(cp.zep_name) + "toUTF8";
    add_text(to, "zep", [&cp](const Text &t, benchmark::State &st) {
      cp.from_utf8(t.utf8.c_str(), 0);  // grows the conversion buffer once
      timed(st, [&] { return cp.from_utf8(t.utf8.c_str(), 0); });
    });
    add_text(from, "zep", [&cp](const Text &t, benchmark::State &st) {
      const std::string &in = t.*cp.single;
      cp.to_utf8(in.c_str(), 0);
      timed(st, [&] { return cp.to_utf8(in.c_str(), 0); });
    });
    add_text(to, "iconv", [&cp](const Text &t, benchmark::State &st) {
      iconv_t cd = iconv_open(cp.iconv_name, "UTF-8");
      char *out = scratch().data();
      timed(st, [&] { return iconv_all(cd, t.utf8, out, scratch().size()); });
      iconv_close(cd);
    });
    add_text(from, "iconv", [&cp](const Text &t, benchmark::State &st) {
      iconv_t cd = iconv_open("UTF-8", cp.iconv_name);
      char *out = scratch().data();
      timed(st, [&] { return iconv_all(cd, t.*cp.single, out, scratch().size()); });
      iconv_close(cd);
    });
#ifdef ZEP_BENCH_ICU
    add_text(to, "icu", [&cp](const Text &t, benchmark::State &st) {
      icu_convert(cp.icu_name, "UTF-8", t.utf8, st);
    });
    add_text(from, "icu", [&cp](const Text &t, benchmark::State &st) {
      icu_convert("UTF-8", cp.icu_name, t.*cp.single, st);
    });
#endif
  }
}

// ---- Base64 ------------------------------------------------------------------

void register_base64() {
  add_text("EncodeB64", "zep", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    const Byte *in = reinterpret_cast<const Byte *>(t.utf8.data());
    const size_t n = t.utf8.size();
    timed(st, [&] {
      u32 chars = 0;
      for (size_t at = 0; at < n; at += k_b64_bytes)
        chars += zeptool_EncodeB64(in + at, Word(std::min<size_t>(k_b64_bytes, n - at)),
                                   out + chars, Word(k_b64_chars + 4));
      return chars;
    });
  });
  add_text("DecodeB64", "zep", [](const Text &t, benchmark::State &st) {
    Byte *out = reinterpret_cast<Byte *>(scratch().data());
    const char *in = t.b64_text.data();
    const size_t n = t.b64_text.size();
    timed(st, [&] {
      u32 bytes = 0;
      for (size_t at = 0; at < n; at += k_b64_chars)
        bytes += zeptool_DecodeB64(in + at, Word(std::min<size_t>(k_b64_chars, n - at)),
                                   out + bytes, Word(k_b64_bytes));
      return bytes;
    });
  });
#ifdef ZEP_BENCH_GLIB
  add_text("EncodeB64", "glib", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] {
      gint state = 0, save = 0;
      const gsize n = g_base64_encode_step(reinterpret_cast<const guchar *>(t.utf8.data()),
                                           t.utf8.size(), FALSE, out, &state, &save);
      return n + g_base64_encode_close(FALSE, out + n, &state, &save);
    });
  });
  add_text("DecodeB64", "glib", [](const Text &t, benchmark::State &st) {
    guchar *out = reinterpret_cast<guchar *>(scratch().data());
    timed(st, [&] {
      gint state = 0;
      guint save = 0;
      return g_base64_decode_step(t.b64_text.data(), t.b64_text.size(), out, &state, &save);
    });
  });
#endif
#ifdef ZEP_BENCH_B64
  // libb64 breaks its lines after 72 characters; that is its encoding.
  add_text("EncodeB64", "libb64", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] {
      base64_encodestate s;
      base64_init_encodestate(&s);
      const int n = base64_encode_block(t.utf8.data(), int(t.utf8.size()), out, &s);
      return n + base64_encode_blockend(out + n, &s);
    });
  });
  add_text("DecodeB64", "libb64", [](const Text &t, benchmark::State &st) {
    char *out = scratch().data();
    timed(st, [&] {
      base64_decodestate s;
      base64_init_decodestate(&s);
      return base64_decode_block(t.b64_text.data(), int(t.b64_text.size()), out, &s);
    });
  });
#endif
}

// ---- formatted text ------------------------------------------------------------

// Print and snprintf of one text of about n bytes: a number, a string of the
// headers and another number. Sizes around the ring's first 512 bytes too.
void register_print() {
  auto *z = benchmark::RegisterBenchmark("text/Print/zep/headers", [](benchmark::State &st) {
    const std::string s = inputs()[0].full.substr(0, size_t(st.range(0)) - 12);
    timed(st, [&] { return zeptool_Print("%5d %s %4u", 12345, s.c_str(), 6789u); });
    st.SetBytesProcessed(st.range(0) * st.iterations());
  });
  auto *c = benchmark::RegisterBenchmark("text/Print/snprintf/headers", [](benchmark::State &st) {
    const std::string s = inputs()[0].full.substr(0, size_t(st.range(0)) - 12);
    std::vector<char> out(size_t(st.range(0)) + 1);
    timed(st,
          [&] { return snprintf(out.data(), out.size(), "%5d %s %4u", 12345, s.c_str(), 6789u); });
    st.SetBytesProcessed(st.range(0) * st.iterations());
  });
  for (long n : {32L, 511L, 512L, 513L, 2000L, 16384L}) {
    z->Arg(n);
    c->Arg(n);
  }
}

// ---- the small formatters --------------------------------------------------------

// 256 values each, walked round; bytes count the text made or read.
template <typename F>
void add_small(const char *name, size_t bytes, F f) {
  benchmark::RegisterBenchmark(name, [bytes, f](benchmark::State &st) {
    unsigned i = 0;
    for (auto _ : st) {
      benchmark::DoNotOptimize(f(i++ & 255));
      benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(bytes) * st.iterations());
  });
}

struct Samples {
  time_t times[256];
  Word dates[256];
  char clock[256][9];
  char rgb[256][7];
  Samples() {
    std::mt19937 rng(4);
    for (int i = 0; i < 256; ++i) {
      times[i] = time_t(1700000000 + rng() % 100000000);
      dates[i] = Word(40000 + rng() % 10000);
      snprintf(clock[i], sizeof clock[i], "%02u:%02u:%02u", unsigned(rng() % 24),
               unsigned(rng() % 60), unsigned(rng() % 60));
      snprintf(rgb[i], sizeof rgb[i], "%06X", unsigned(rng() & 0xFFFFFF));
    }
  }
};

const Samples &samples() {
  static Samples s;
  return s;
}

void register_formatters() {
  // "20240131-235959": styles 4 and 4, strftime's %Y%m%d-%H%M%S.
  add_small("text/GetuDateTime/zep/samples", 15,
            [](unsigned i) { return zeptool_GetuDateTime(&samples().times[i], 4, 4)[0]; });
  add_small("text/GetuDateTime/localtime_r+strftime/samples", 15, [](unsigned i) {
    static char buf[20];
    struct tm tm;
    localtime_r(&samples().times[i], &tm);
    return strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  });
  // "20240131": style 4, strftime's %Y%m%d of the day's midnight UTC.
  add_small("text/GetDate16b/zep/samples", 8,
            [](unsigned i) { return zeptool_GetDate16b(samples().dates[i], 4)[0]; });
  add_small("text/GetDate16b/gmtime_r+strftime/samples", 8, [](unsigned i) {
    static char buf[12];
    struct tm tm;
    const time_t t = (time_t(samples().dates[i]) - 25567) * 86400;  // 1900-01-01 to 1970
    gmtime_r(&t, &tm);
    return strftime(buf, sizeof buf, "%Y%m%d", &tm);
  });
  add_small("text/GetTimeV/zep/samples", 8,
            [](unsigned i) { return zeptool_GetTimeV(samples().clock[i], 2); });
  add_small("text/GetTimeV/strptime/samples", 8, [](unsigned i) {
    struct tm tm;
    return strptime(samples().clock[i], "%H:%M:%S", &tm);
  });
  add_small("text/GetHexRGB/zep/samples", 6,
            [](unsigned i) { return zeptool_GetHexRGB(samples().rgb[i]); });
  add_small("text/GetHexRGB/strtoul/samples", 6, [](unsigned i) {
    char *end;
    return strtoul(samples().rgb[i], &end, 16);
  });
}

const int registered = [] {
  register_lengths();
  register_case();
  register_code_pages();
  register_base64();
  register_print();
  register_formatters();
  return 0;
}();

}  // namespace
