// SPDX-License-Identifier: MIT
// fuzz_taxid.cpp: the tax identifier reader on any text, its two letters in a
// block of exactly two bytes. A failed read stores nothing; stored letters are
// upper-case ASCII or 0.
#include <ctype.h>

#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using zep::fuzz::fail;
  const zep::fuzz::Text text(data, size);
  char *letters = static_cast<char *>(malloc(2));
  letters[0] = letters[1] = '#';
  u32 num = 77;
  const int rc = zeptool_GetTaxID(text.str(), &num, letters);
  if (rc == 0) {
    for (int k = 0; k < 2; ++k)
      if (letters[k] != 0 && !(letters[k] >= 'A' && letters[k] <= 'Z'))
        fail("letter %d is %02x", k, static_cast<Byte>(letters[k]));
  } else if (rc != -1 || num != 77 || letters[0] != '#' || letters[1] != '#') {
    fail("GetTaxID gives %d and stores", rc);
  }
  if (zeptool_GetTaxID(text.str(), nullptr, letters) != -1 ||
      zeptool_GetTaxID(text.str(), &num, nullptr) != -1)
    fail("a null argument accepted");
  free(letters);
  return 0;
}
