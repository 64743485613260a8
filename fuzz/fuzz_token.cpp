// SPDX-License-Identifier: MIT
// fuzz_token.cpp: the field splitter on any text, separator and field
// number: the result is exactly field k of the text, or the shared empty
// text where the splitter names one.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const char sep = in.ConsumeIntegral<char>();
  const Word k = in.ConsumeIntegral<Byte>() % 40;
  const std::string rest = in.ConsumeRemainingBytesAsString();
  const zep::fuzz::Text text(rest.data(), rest.size());
  const std::string s = text.str();
  // Field k by a plain split.
  std::string want;
  if (sep == '\0') {
    if (k == 0) want = s;
  } else {
    size_t from = 0;
    for (Word j = 0; j < k && from != std::string::npos; ++j) {
      const size_t at = s.find(sep, from);
      from = at == std::string::npos ? at : at + 1;
    }
    if (from != std::string::npos) want = s.substr(from, s.find(sep, from) - from);
  }
  if (want.size() >= 32768) want.clear();
  const char *got = zeptool_GetTokenStr(text.str(), sep, k);
  if (got == nullptr || want != got)
    zep::fuzz::fail("field %u at %02x: %zu bytes, expected %zu", k, static_cast<Byte>(sep),
                    got == nullptr ? 0 : strlen(got), want.size());
  if (zeptool_GetTokenStr(nullptr, sep, k) == nullptr) zep::fuzz::fail("null for a null text");
  return 0;
}
