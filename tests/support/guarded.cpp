// SPDX-License-Identifier: MIT
#include "support/guarded.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace zep::test {

GuardedPages::GuardedPages(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 5000 bytes round up to 8192 usable and 16384 mapped; 0 bytes leave the
  // two guards adjacent.
  const size_t usable = (bytes + page - 1) / page * page;
  map_bytes_ = usable + 2 * page;
  void *m = mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) std::abort();
  map_ = static_cast<Byte *>(m);
  begin_ = map_ + page;
  end_ = begin_ + usable;
  // mprotect needs a page-aligned start, which end_ has only because usable is whole pages.
  if (mprotect(map_, page, PROT_NONE) != 0 || mprotect(end_, page, PROT_NONE) != 0) std::abort();
}

// Unmaps the guards too; pointers into the region dangle afterwards.
GuardedPages::~GuardedPages() { munmap(map_, map_bytes_); }

void GuardedPages::fill(Byte value) const { memset(begin_, value, size()); }

}  // namespace zep::test
