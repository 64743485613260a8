// SPDX-License-Identifier: MIT
// Names, letters and digits read the same under a locale whose case rules
// differ from ASCII: every toolkit reader compares in plain ASCII.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include "support/turkish_locale.h"
#include "zeptool.h"

namespace {

TEST(TurkishLocale, RFC1123NamesReadInEveryCase) {
  time_t want = 0;
  ASSERT_EQ(0, zeptool_GetFromRFC1123Date("Fri, 04 Nov 1994 08:49:37 GMT", &want));
  ZEP_UNDER_TURKISH_LOCALE(turkish);
  for (const char *text : {"FRI, 04 NOV 1994 08:49:37 GMT", "fri, 04 nov 1994 08:49:37 GMT",
                           "Fri, 04 Nov 1994 08:49:37 GMT", "fRi, 04 nOV 1994 08:49:37 GMT"}) {
    time_t t = 1;
    EXPECT_EQ(0, zeptool_GetFromRFC1123Date(text, &t)) << text;
    EXPECT_EQ(want, t) << text;
  }
  time_t t = 1;
  // The Turkish capital I with a dot (C4 B0) is no I.
  EXPECT_EQ(1, zeptool_GetFromRFC1123Date("Fr\xC4\xB0, 04 Nov 1994 08:49:37 GMT", &t));
}

TEST(TurkishLocale, LettersFoldAsASCII) {
  ZEP_UNDER_TURKISH_LOCALE(turkish);
  char dst[32];
  zeptool_UTF8ToLower(dst, "IiZ\xC3\x8D", sizeof dst);
  EXPECT_STREQ("iizi", dst);
  Word steps[33];
  zeptool_CleanUTF8ToLower(dst, "I-i", steps, sizeof dst);
  EXPECT_STREQ("ii", dst);
  EXPECT_EQ(0, zeptool_UTF8strstr("FRIDAY", "friday"));
  u32 num = 0;
  char letters[2];
  ASSERT_EQ(0, zeptool_GetTaxID("i-123-i", &num, letters));
  EXPECT_EQ('I', letters[0]);
  EXPECT_EQ('I', letters[1]);
  EXPECT_EQ(0xAB, zeptool_GetHexByte("aB"));
  Byte out[4];
  EXPECT_EQ(3u, zeptool_DecodeB64("SGlJ", 4, out, sizeof out));
  EXPECT_EQ(0, memcmp("HiI", out, 3));
}

}  // namespace
