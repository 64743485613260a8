// SPDX-License-Identifier: MIT
// fuzz_base64.cpp: the Base64 decoder and checker on any text, and the
// encode / decode round trip, which must give the input back. Output blocks
// are exactly as large as the capacity passed, so a write past it is seen;
// a decoding counts exactly the complete bytes of the alphabet run and
// writes nothing beyond the partial byte after them. Every property holds
// for the public functions and for every processor version behind them.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "support.h"
#include "support/versions.h"
#include "zeptool.h"

namespace {
using zep::fuzz::fail;

using t_decode = u32(const char *, Word, Byte *, Word);
using t_encode = u32(const Byte *, Word, char *, Word);

template <typename Fn>
std::vector<Fn *> with_versions(Fn *pub, const char *entry) {
  std::vector<Fn *> all = {pub};
  for (const auto &v : zep::test::versions_named<Fn>(entry)) all.push_back(v.fn);
  return all;
}
const std::vector<t_decode *> &decoders() {
  static const auto all = with_versions<t_decode>(zeptool_DecodeB64, "b64_decode");
  return all;
}
const std::vector<t_encode *> &encoders() {
  static const auto all = with_versions<t_encode>(zeptool_EncodeB64, "b64_encode");
  return all;
}

void decode_and_check(FuzzedDataProvider &in) {
  const Word cap = in.ConsumeIntegral<Word>() % 512;
  const Word len_limit = in.ConsumeIntegral<Word>();
  const std::string s = in.ConsumeRandomLengthString(2048);
  const zep::fuzz::Text text(s.data(), s.size());
  const Word len = static_cast<Word>(len_limit % (s.size() + 2));
  // The data ends at the first character outside the alphabet or at len;
  // its complete bytes are counted, up to cap.
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  u32 run = 0;
  while (run < len && memchr(alphabet, text.str()[run], 64)) ++run;
  const u32 want = cap == 0 ? 0 : run * 3 / 4 < cap ? run * 3 / 4 : cap;
  Byte *const all = static_cast<Byte *>(malloc(65536));
  for (t_decode *decode : decoders()) {
    Byte *const o = static_cast<Byte *>(malloc(cap));
    if (cap) memset(o, 0xA5, cap);
    const u32 got = decode(text.str(), len, o, cap);
    if (got != want) fail("decoded %u bytes, not %u (cap %u, len %u)", got, want, cap, len);
    // Beyond the partial byte after the last complete one nothing is
    // written, and what is counted agrees with a decoding that has room for
    // everything, and with the public function's.
    for (u32 k = got + 1; k < cap; ++k)
      if (o[k] != 0xA5) fail("byte %u written past the %u decoded (cap %u)", k, got, cap);
    if (decode(text.str(), len, all, 65535) < got || memcmp(all, o, got) != 0)
      fail("%u bytes decoded with cap %u differ from a decoding with room", got, cap);
    if (zeptool_DecodeB64(text.str(), len, all, 65535) < got || memcmp(all, o, got) != 0)
      fail("%u bytes decoded with cap %u differ from the public decoding", got, cap);
    free(o);
  }
  free(all);
  const int check = zeptool_CheckB64(text.str());
  if (check != 0 && check != 1 && check != 2) fail("check gives %d", check);
  if (zeptool_CheckB64(nullptr) != -1) fail("null text checked");
}

void round_trip(FuzzedDataProvider &in) {
  const std::vector<Byte> data = in.ConsumeBytes<Byte>(in.ConsumeIntegralInRange<size_t>(0, 3000));
  const zep::fuzz::Bytes src(data.data(), data.size());
  const Word len = static_cast<Word>(data.size());
  const u32 full = (len + 2u) / 3 * 4;
  const Word cap = static_cast<Word>(full + 3);  // room for the whole encoding
  for (t_encode *encode : encoders()) {
    char *const enc = static_cast<char *>(malloc(cap));
    const u32 n = encode(src.data(), len, enc, cap);
    if (n != full || enc[n] != '\0') fail("encoding of %u bytes gave %u characters", len, n);
    if (zeptool_CheckB64(enc) != 0) fail("encoding of %u bytes does not check", len);
    const zep::fuzz::Text text(enc, n);
    free(enc);
    for (t_decode *decode : decoders()) {
      Byte *const dec = static_cast<Byte *>(malloc(len == 0 ? 1 : len));
      const u32 m = decode(text.str(), static_cast<Word>(n), dec, len);
      if (m != len || (len != 0 && memcmp(dec, data.data(), len) != 0))
        fail("round trip of %u bytes gave %u bytes back", len, m);
      free(dec);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zep::fuzz::one_of(data, size, round_trip, decode_and_check);
}
