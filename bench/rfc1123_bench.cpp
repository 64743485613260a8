// SPDX-License-Identifier: MIT
// rfc1123_bench.cpp: reading RFC 1123 dates beside libcurl's curl_getdate,
// when zep_bench is built with libcurl. Both read the same texts, dates
// spread over 1900 .. 2037, in the process's zone as TZ sets it.
#include <time.h>

#ifdef ZEP_BENCH_CURL
#include <curl/curl.h>
#endif

#include "bench.h"
#include "zeptool.h"

namespace {

constexpr size_t k_texts = 64;
constexpr size_t k_text_bytes = 29;  // "Sun, 06 Nov 1994 08:49:37 GMT"

// The texts the writer gives for times spread over the reader's years.
const char (&texts())[k_texts][k_text_bytes + 1] {
  static char t[k_texts][k_text_bytes + 1];
  static const bool made = [] {
    const time_t first = -2208988800, last = 2145916799;  // 1900-01-01 .. 2037-12-31
    for (size_t i = 0; i < k_texts; ++i) {
      const time_t at = first + (last - first) / time_t{k_texts} * time_t(i) + time_t(i) * 3607;
      memcpy(t[i], zeptool_GetRFC1123Date(&at), k_text_bytes + 1);
    }
    return true;
  }();
  (void)made;
  return t;
}

// Runs read(text) over the texts in turn; reports bytes and texts per second.
template <typename Read>
void add_read(const char *name, Read read) {
  benchmark::RegisterBenchmark(name, [read](benchmark::State &st) {
    const auto &t = texts();
    size_t i = 0;
    for (auto _ : st) {
      benchmark::DoNotOptimize(read(t[i]));
      i = (i + 1) % k_texts;
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * k_text_bytes));
  });
}

const int registered = [] {
  // Names follow "family/implementation/case/bytes" like every other benchmark.
  add_read("RFC1123/GetFromRFC1123Date/read/29", [](const char *text) {
    time_t t;
    return zeptool_GetFromRFC1123Date(text, &t) == 0 ? t : -1;
  });
#ifdef ZEP_BENCH_CURL
  add_read("RFC1123/curl_getdate/read/29",
           [](const char *text) { return curl_getdate(text, nullptr); });
#endif
  return 0;
}();

}  // namespace
