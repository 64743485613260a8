// SPDX-License-Identifier: MIT
// failing_alloc.cpp: forwarding malloc, calloc, realloc and free for a test
// executable linked with --wrap for each of them. The state is atomic, since
// threads of a test allocate at once; refusals count and hit only the thread
// that asked for them.
#include "support/failing_alloc.h"

#include <errno.h>
#include <pthread.h>
#include <stddef.h>

#include <atomic>

extern "C" {
void *__real_malloc(size_t);
void *__real_calloc(size_t, size_t);
void *__real_realloc(void *, size_t);
void __real_free(void *);
}

namespace {
std::atomic<unsigned long> g_calls{0};
std::atomic<long> g_live{0};
// The thread whose calls may fail, and how many of its calls it has made.
std::atomic<pthread_t> g_target{};
std::atomic<unsigned long> g_target_calls{0};
std::atomic<unsigned long> g_fail_at{0};  // 0: never fail
std::atomic<bool> g_fail_once{false};     // only the call g_fail_at fails
std::atomic<int> g_scribble{-1};          // -1: malloc's blocks as they come
std::atomic<int> g_errno_on_success{0};   // 0: errno as the real allocator leaves it
std::atomic<void (*)(void *)> g_hook{nullptr};
std::atomic<void *> g_hook_context{nullptr};

bool next_fails() {
  g_calls.fetch_add(1);
  const unsigned long at = g_fail_at.load();
  if (at == 0 || !pthread_equal(pthread_self(), g_target.load())) return false;
  const unsigned long k = g_target_calls.fetch_add(1) + 1;
  if (k < at || (g_fail_once.load() && k != at)) return false;
  // The hook runs once, at the first refusal, before the null is returned.
  if (void (*hook)(void *) = g_hook.exchange(nullptr)) hook(g_hook_context.load());
  return true;
}

void *succeeded(void *p) {
  if (p != nullptr) g_live.fetch_add(1);
  const int code = g_errno_on_success.load();
  if (p != nullptr && code != 0) errno = code;
  return p;
}

void arm(unsigned long n, bool once) {
  g_fail_at.store(0);
  g_target.store(pthread_self());
  g_target_calls.store(0);
  g_fail_once.store(once);
  g_fail_at.store(n);
}
}  // namespace

namespace zep::test {
void fail_allocations_from(unsigned long n) { arm(n, false); }
void refuse_allocation_once(unsigned long n) { arm(n, true); }
void allow_allocations() {
  g_fail_at.store(0);
  g_fail_once.store(false);
  g_hook.store(nullptr);
}
void at_first_refusal(void (*hook)(void *), void *context) {
  g_hook_context.store(context);
  g_hook.store(hook);
}
void clobber_errno_on_success(int code) { g_errno_on_success.store(code); }
void scribble_allocations(int byte) { g_scribble.store(byte); }
unsigned long allocation_calls() { return g_calls.load(); }
long live_blocks() { return g_live.load(); }
}  // namespace zep::test

extern "C" {
void *__wrap_malloc(size_t n) {
  if (next_fails()) return nullptr;
  void *p = __real_malloc(n);
  const int byte = g_scribble.load();
  if (p != nullptr && byte >= 0) __builtin_memset(p, byte, n);
  return succeeded(p);
}
void *__wrap_calloc(size_t n, size_t m) {
  return next_fails() ? nullptr : succeeded(__real_calloc(n, m));
}
void *__wrap_realloc(void *p, size_t n) {
  if (next_fails()) return nullptr;
  void *q = __real_realloc(p, n);
  // A block that moves or grows in place is still one block; glibc frees
  // the block of a realloc to 0 bytes and gives null.
  if (p != nullptr && (q != nullptr || n == 0)) g_live.fetch_sub(1);
  return succeeded(q);
}
void __wrap_free(void *p) {
  if (p != nullptr) g_live.fetch_sub(1);
  __real_free(p);
}
}
