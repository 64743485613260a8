// SPDX-License-Identifier: MIT
// failing_alloc.h: control of the forwarding allocator that the allocation
// failure tests link in. Only the library's calls (and the tests' own) pass
// through it; the C and C++ runtimes allocate as usual. Refusals are aimed at
// the thread that arms them: other threads' calls neither count nor fail.
#pragma once

#include <thread>

namespace zep::test {

// From the calling thread's n-th allocation call on (1 = its very next call),
// every malloc, calloc and realloc of that thread fails until allocations are
// allowed again. 0 = none fail.
void fail_allocations_from(unsigned long n);
void allow_allocations();
// Only the calling thread's n-th allocation call from now on (1 = its very
// next call) fails; the calls before and after it succeed, as when the heap
// is briefly short.
void refuse_allocation_once(unsigned long n);
// At the first refusal after this call, and before the refused call returns
// null, hook(context) runs once on the refused thread. Cleared by
// allow_allocations.
void at_first_refusal(void (*hook)(void *), void *context);
// malloc, calloc and realloc calls seen so far, of every thread, failed ones
// included.
unsigned long allocation_calls();
// Blocks that malloc, calloc and realloc handed out and free (or a realloc
// to 0 bytes) has not yet taken back, of every thread: what a call leaves
// allocated shows as a change across it.
long live_blocks();

// Every allocation that succeeds sets errno to `code` (ISO C lets a
// successful call change errno; glibc's malloc does after a refused brk);
// 0 leaves errno alone.
void clobber_errno_on_success(int code);

// Every block malloc returns from now on is filled with `byte` (as a block
// reused from an earlier use of the heap may be); -1 stops it.
void scribble_allocations(int byte);

// Fails allocations from the n-th call on while in scope.
class FailingAllocations {
 public:
  explicit FailingAllocations(unsigned long n = 1) { fail_allocations_from(n); }
  ~FailingAllocations() { allow_allocations(); }
  FailingAllocations(const FailingAllocations &) = delete;
  FailingAllocations &operator=(const FailingAllocations &) = delete;
};

// Fails only the n-th allocation call from now on while in scope.
class RefusedOnce {
 public:
  explicit RefusedOnce(unsigned long n = 1) { refuse_allocation_once(n); }
  ~RefusedOnce() { allow_allocations(); }
  RefusedOnce(const RefusedOnce &) = delete;
  RefusedOnce &operator=(const RefusedOnce &) = delete;
};

// Successful allocations set errno to `code` while in scope.
class ErrnoChangingAllocations {
 public:
  explicit ErrnoChangingAllocations(int code) { clobber_errno_on_success(code); }
  ~ErrnoChangingAllocations() { clobber_errno_on_success(0); }
  ErrnoChangingAllocations(const ErrnoChangingAllocations &) = delete;
  ErrnoChangingAllocations &operator=(const ErrnoChangingAllocations &) = delete;
};

// Fills the blocks malloc returns with `byte` while in scope.
class ScribbledAllocations {
 public:
  explicit ScribbledAllocations(int byte) { scribble_allocations(byte); }
  ~ScribbledAllocations() { scribble_allocations(-1); }
  ScribbledAllocations(const ScribbledAllocations &) = delete;
  ScribbledAllocations &operator=(const ScribbledAllocations &) = delete;
};

// At the first refusal while in scope, `other` runs on a thread of its own
// and is joined before the refused call returns null: another thread's work
// (a selection of the same slot, say) done to completion at the worst moment.
template <typename Other>
class AtRefusal {
 public:
  explicit AtRefusal(Other other) : other_(other) { at_first_refusal(&run, this); }
  ~AtRefusal() { at_first_refusal(nullptr, nullptr); }
  AtRefusal(const AtRefusal &) = delete;
  AtRefusal &operator=(const AtRefusal &) = delete;
  bool ran() const { return ran_; }

 private:
  static void run(void *self) {
    AtRefusal *const a = static_cast<AtRefusal *>(self);
    std::thread(a->other_).join();
    a->ran_ = true;
  }
  Other other_;
  bool ran_ = false;
};

}  // namespace zep::test
