// SPDX-License-Identifier: MIT
// guarded.h: readable, writable pages between two inaccessible pages, so that
// any access just outside the region faults at once.
#pragma once

#include <stddef.h>

#include "zeptypes.h"

namespace zep::test {

class GuardedPages {
 public:
  // At least `bytes` usable bytes, rounded up to whole pages.
  explicit GuardedPages(size_t bytes = 4096);
  ~GuardedPages();
  GuardedPages(const GuardedPages &) = delete;
  GuardedPages &operator=(const GuardedPages &) = delete;

  Byte *begin() const { return begin_; }  // first byte after the leading guard
  Byte *end() const { return end_; }      // first byte of the trailing guard
  size_t size() const { return static_cast<size_t>(end_ - begin_); }

  // `count` elements whose last byte lies directly before the trailing guard.
  template <typename T = Byte>
  T *ending_at_guard(size_t count) const {
    return reinterpret_cast<T *>(end_ - count * sizeof(T));
  }
  // Elements starting `offset` bytes after the leading guard (offset 0: the
  // first byte lies directly after it).
  template <typename T = Byte>
  T *starting_after_guard(size_t offset = 0) const {
    return reinterpret_cast<T *>(begin_ + offset);
  }
  // Fills the whole usable region with one byte.
  void fill(Byte value) const;

 private:
  Byte *map_ = nullptr;
  size_t map_bytes_ = 0;
  Byte *begin_ = nullptr;
  Byte *end_ = nullptr;
};

}  // namespace zep::test
