// SPDX-License-Identifier: MIT
// Code-page conversions whose results pass 2 GiB: sizes and counts go at full
// width, and the shared buffer serves later conversions normally. The input
// is one 1 MiB block mapped over and over, so only the result takes memory;
// the test runs when about 4 GiB are free and the allocator grows blocks in
// place (a sanitizer's allocator copies on every growth, which takes hours).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include "support/fresh_process.h"
#include "zeptool.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEP_TEST_COPYING_REALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define ZEP_TEST_COPYING_REALLOC 1
#endif
#endif

namespace {

#ifdef ZEP_TEST_COPYING_REALLOC
constexpr bool k_copying_realloc = true;
#else
constexpr bool k_copying_realloc = false;
#endif

constexpr size_t k_block = size_t{1} << 20;

// A NUL-terminated text of n bytes c (n a multiple of 1 MiB) that occupies
// 1 MiB of memory: the same shared block is mapped n / 1 MiB times.
class RepeatedText {
 public:
  RepeatedText(size_t n, char c) : size_(n + 4096) {
    const int fd = memfd_create("zep-text", 0);
    if (fd < 0 || ftruncate(fd, k_block) != 0) return;
    void *block = mmap(nullptr, k_block, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    void *area = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    bool mapped = block != MAP_FAILED && area != MAP_FAILED;
    if (mapped) {
      memset(block, c, k_block);
      munmap(block, k_block);
      for (size_t off = 0; mapped && off < n; off += k_block)
        mapped = mmap(static_cast<char *>(area) + off, k_block, PROT_READ, MAP_SHARED | MAP_FIXED,
                      fd, 0) != MAP_FAILED;
    }
    close(fd);
    if (area == MAP_FAILED) return;
    text_ = static_cast<char *>(area);
    if (!mapped) return;
    text_[n] = 0;  // the first byte of the anonymous page behind the copies
    ready_ = true;
  }
  ~RepeatedText() {
    if (text_) munmap(text_, size_);
  }
  RepeatedText(const RepeatedText &) = delete;
  RepeatedText &operator=(const RepeatedText &) = delete;

  bool ready() const { return ready_; }
  const char *c_str() const { return text_; }

 private:
  size_t size_;
  char *text_ = nullptr;
  bool ready_ = false;
};

// MemAvailable of /proc/meminfo in bytes; 0 when unknown.
size_t available_memory() {
  FILE *f = fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[128];
  unsigned long long kib = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
  fclose(f);
  return size_t(kib) * 1024;
}

// Whether the n bytes at p repeat pattern from its start (pattern_len dividing
// 1 MiB), compared block by block.
bool all_bytes(const char *p, size_t n, const char *pattern, size_t pattern_len) {
  static char block[k_block];
  for (size_t i = 0; i < k_block; ++i) block[i] = pattern[i % pattern_len];
  for (size_t off = 0; off < n; off += k_block)
    if (memcmp(p + off, block, n - off < k_block ? n - off : k_block) != 0) return false;
  return true;
}

TEST(CodePageLarge, ResultsBeyondTwoGiB) {
  if (k_copying_realloc)
    GTEST_SKIP() << "a sanitizer's realloc copies the buffer on each 1024-byte growth";
  if (available_memory() < (size_t{4} << 30)) GTEST_SKIP() << "needs about 4 GiB of free memory";
  zep::test::in_fresh_process([]() -> const char * {
    // 1 GiB + 1 MiB of e-acute become 2 GiB + 2 MiB of UTF-8.
    const size_t latin = (size_t{1} << 30) + k_block;
    {
      const RepeatedText in(latin, '\xE9');
      if (!in.ready()) return "cannot map the Latin-1 input";
      const char *r = zeptool_ISO8859_1toUTF8(in.c_str(), 0);
      if (r == nullptr) return "no buffer";
      if (strlen(r) != 2 * latin) return "ISO8859_1toUTF8: not 2149580800 bytes";
      if (!all_bytes(r, 2 * latin, "\xC3\xA9", 2)) return "ISO8859_1toUTF8: wrong bytes";
    }
    const char *r = zeptool_ISO8859_1toUTF8("abc", 0);
    if (r == nullptr || strcmp(r, "abc") != 0) return "a later conversion is not whole";
    // More than 2^31 characters in, each one byte out: the count of
    // characters done passes the int range too, and a limit still holds.
    const size_t ascii = (size_t{2} << 30) + k_block;
    const RepeatedText in(ascii, 'a');
    if (!in.ready()) return "cannot map the UTF-8 input";
    r = zeptool_UTF8toISO8859_1(in.c_str(), 0, 0);
    if (r == nullptr || strlen(r) != ascii) return "UTF8toISO8859_1: not 2148532224 bytes";
    r = zeptool_UTF8toCP1252(in.c_str(), INT_MAX);
    if (r == nullptr || strlen(r) != size_t{INT_MAX}) return "UTF8toCP1252: limit not kept";
    if (!all_bytes(r, size_t{INT_MAX}, "a", 1)) return "UTF8toCP1252: wrong bytes";
    r = zeptool_CP1252toUTF8("x\r\ny", 0);
    if (r == nullptr || strcmp(r, "x\ny") != 0) return "a later conversion is not whole";
    return nullptr;
  });
}

}  // namespace
