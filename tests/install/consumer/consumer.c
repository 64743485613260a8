// SPDX-License-Identifier: MIT
/* A C11 program that uses the installed library through its four headers. */
#include <stdio.h>
#include <string.h>

#include "zepbits.h"
#include "zepmem.h"
#include "zeptool.h"
#include "zeptypes.h"

int main(void) {
  u32 words[64];
  memset32(words, 7, 64);
  for (int i = 0; i < 64; ++i)
    if (words[i] != 7) return 1;
  if (zepmem_init() != 0) return 2;
  if (strcmp(zeptool_GetSizeS64(32768), "32.0K") != 0) return 3;
  puts("consumer ok");
  return 0;
}
