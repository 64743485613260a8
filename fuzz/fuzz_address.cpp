// SPDX-License-Identifier: MIT
// fuzz_address.cpp: the strict and the lenient IPv4 readers on any text. A
// lenient read that fails stores nothing; an address read strictly, written
// again, reads back the same.
#include "support.h"
#include "zeptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using zep::fuzz::fail;
  const zep::fuzz::Text text(data, size);
  const u32 strict = zeptool_ReadIP(text.str());
  if (strict != 0) {
    const char *again = zeptool_GetIP(strict);
    const zep::fuzz::Text copy(again, strlen(again));
    if (zeptool_ReadIP(copy.str()) != strict)
      fail("%08x does not read back from \"%s\"", strict, copy.str());
  }
  u32 addr = 0x5a5a5a5a;
  Word port = 0x1234;
  const int rc = zeptool_inet_aton(text.str(), &addr, &port);
  if (rc != 0 && (rc != -1 || addr != 0x5a5a5a5a || port != 0x1234))
    fail("inet_aton gives %d and stores %08x:%04x", rc, addr, port);
  u32 addr2 = 0;
  if (zeptool_inet_aton(text.str(), &addr2, nullptr) != rc || (rc == 0 && addr2 != addr))
    fail("inet_aton without a port reads differently");
  if (zeptool_inet_aton(text.str(), nullptr, &port) != -1) fail("a null address accepted");
  return 0;
}
