// SPDX-License-Identifier: MIT
// support.h: what every fuzz target shares: copies of the input that end
// exactly where their allocation ends (so that AddressSanitizer sees a read
// of even one byte too many), and the way a broken property is reported.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace zep::fuzz {

// Reports which property broke and stops the run; libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline void fail(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fputs("zep fuzz: ", stderr);
  vfprintf(stderr, fmt, ap);
  fputc('\n', stderr);
  va_end(ap);
  abort();
}

// The input bytes in an allocation of their own, with the terminating zero
// as the allocation's last byte: a reader that runs past the zero touches
// the redzone.
class Text {
 public:
  Text(const void *data, size_t size) : size_(size), s_(static_cast<char *>(malloc(size + 1))) {
    if (s_ == nullptr) abort();
    if (size != 0) memcpy(s_, data, size);
    s_[size] = '\0';
  }
  ~Text() { free(s_); }
  Text(const Text &) = delete;
  Text &operator=(const Text &) = delete;

  char *str() const { return s_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  char *s_;
};

// The input bytes without a terminating zero, for readers that take a length.
class Bytes {
 public:
  Bytes(const void *data, size_t size)
      : size_(size), p_(static_cast<unsigned char *>(malloc(size))) {
    if (p_ == nullptr && size != 0) abort();
    if (size != 0) memcpy(p_, data, size);
  }
  ~Bytes() { free(p_); }
  Bytes(const Bytes &) = delete;
  Bytes &operator=(const Bytes &) = delete;

  // With size 0 this is a block of no bytes: any read of it is reported.
  unsigned char *data() const { return p_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  unsigned char *p_;
};

// Runs one of two checks on the input; its last byte picks which.
inline int one_of(const uint8_t *data, size_t size, void (*first)(FuzzedDataProvider &),
                  void (*second)(FuzzedDataProvider &)) {
  FuzzedDataProvider in(data, size);
  (in.ConsumeBool() ? first : second)(in);
  return 0;
}

}  // namespace zep::fuzz
