// SPDX-License-Identifier: MIT
// base64_bench.cpp: Base64 encoding and decoding of 48,000 random bytes
// (64,000 characters), beside glib's g_base64_encode_step and
// g_base64_decode_step when the build found glib (ZEP_BENCH_GLIB). Bytes per
// second count the binary side in both directions.
#include <random>
#include <vector>

#include "bench.h"
#include "zeptool.h"

#ifdef ZEP_BENCH_GLIB
#include <glib.h>
#endif

namespace {

// Registers Base64 encode and decode benchmarks during static initialization, all reading one data
// set that is built on first use. Random bytes are encoded once, and the resulting text is the
// input of every decoder. Timed calls write to separate output buffers, so no benchmark changes
// what another one reads.
constexpr long k_bytes = 48000;
// 48,000 is a multiple of 3, so the text takes 48,000 / 3 * 4 = 64,000 characters with no padding.
constexpr Word k_chars = k_bytes / 3 * 4;

struct Data {
  std::vector<Byte> bytes = std::vector<Byte>(k_bytes);
  std::vector<char> text = std::vector<char>(k_chars + 4);
  std::vector<Byte> out = std::vector<Byte>(k_bytes + 16);
  std::vector<char> chars = std::vector<char>(k_chars + 16);
  Data() {
    std::mt19937 rng(48000);
    for (Byte &b : bytes) b = static_cast<Byte>(rng());
    zeptool_EncodeB64(bytes.data(), Word(k_bytes), text.data(), Word(text.size()));
  }
};

Data &data() {
  static Data d;
  return d;
}

template <typename Run>
void add(const char *name, Run run) {
  benchmark::RegisterBenchmark(name, [run](benchmark::State &st) {
    // Fetched before the loop, so building the data is not timed.
    Data &d = data();
    for (auto _ : st) {
      benchmark::DoNotOptimize(run(d));
      benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(k_bytes) * st.iterations());
  })->Arg(k_bytes);
}

const int registered = [] {
  add("Base64/zep/decode", [](Data &d) {
    return zeptool_DecodeB64(d.text.data(), k_chars, d.out.data(), Word(k_bytes));
  });
  add("Base64/zep/encode", [](Data &d) {
    return zeptool_EncodeB64(d.bytes.data(), Word(k_bytes), d.chars.data(), Word(d.chars.size()));
  });
#ifdef ZEP_BENCH_GLIB
  add("Base64/glib/decode", [](Data &d) {
    // Reset on each call, so every decode starts at a group boundary.
    gint state = 0;
    guint save = 0;
    return g_base64_decode_step(d.text.data(), k_chars, d.out.data(), &state, &save);
  });
  add("Base64/glib/encode", [](Data &d) {
    gint state = 0, save = 0;
    // n must be known first: the close call continues writing where the step stopped.
    const gsize n =
        g_base64_encode_step(d.bytes.data(), k_bytes, FALSE, d.chars.data(), &state, &save);
    return n + g_base64_encode_close(FALSE, d.chars.data() + n, &state, &save);
  });
#endif
  return 0;
}();

}  // namespace
