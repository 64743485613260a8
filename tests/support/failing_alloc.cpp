// SPDX-License-Identifier: MIT
// failing_alloc.cpp: forwarding malloc, calloc, realloc and free for a test
// executable linked with --wrap for each of them.
#include "support/failing_alloc.h"

#include <errno.h>
#include <stddef.h>

extern "C" {
void *__real_malloc(size_t);
void *__real_calloc(size_t, size_t);
void *__real_realloc(void *, size_t);
void __real_free(void *);
}

namespace {
unsigned long g_calls = 0;
unsigned long g_fail_at = 0;  // 0: never fail
bool g_fail_once = false;     // only the call g_fail_at fails
int g_scribble = -1;          // -1: malloc's blocks as they come
int g_errno_on_success = 0;   // 0: errno as the real allocator leaves it

bool next_fails() {
  ++g_calls;
  if (g_fail_at == 0 || g_calls < g_fail_at) return false;
  return !g_fail_once || g_calls == g_fail_at;
}

void *succeeded(void *p) {
  if (p != nullptr && g_errno_on_success != 0) errno = g_errno_on_success;
  return p;
}
}  // namespace

namespace zep::test {
void fail_allocations_from(unsigned long n) {
  g_fail_once = false;
  g_fail_at = n == 0 ? 0 : g_calls + n;
}
void refuse_allocation_once(unsigned long n) {
  g_fail_once = true;
  g_fail_at = n == 0 ? 0 : g_calls + n;
}
void allow_allocations() {
  g_fail_at = 0;
  g_fail_once = false;
}
void clobber_errno_on_success(int code) { g_errno_on_success = code; }
void scribble_allocations(int byte) { g_scribble = byte; }
unsigned long allocation_calls() { return g_calls; }
}  // namespace zep::test

extern "C" {
void *__wrap_malloc(size_t n) {
  if (next_fails()) return nullptr;
  void *p = __real_malloc(n);
  if (p != nullptr && g_scribble >= 0) __builtin_memset(p, g_scribble, n);
  return succeeded(p);
}
void *__wrap_calloc(size_t n, size_t m) {
  return next_fails() ? nullptr : succeeded(__real_calloc(n, m));
}
void *__wrap_realloc(void *p, size_t n) {
  return next_fails() ? nullptr : succeeded(__real_realloc(p, n));
}
void __wrap_free(void *p) { __real_free(p); }
}
