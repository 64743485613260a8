// SPDX-License-Identifier: MIT
// guarded_text.h: NUL-terminated texts whose NUL is the last byte before an
// inaccessible page, so that reading past the terminator faults.
#pragma once

#include <string.h>

#include <string_view>

#include "support/guarded.h"

namespace zep::test {

// Copies s and a NUL to the end of g's region; the text stays valid while g
// lives and until the next placement.
inline const char *text_at_guard(const GuardedPages &g, std::string_view s) {
  char *p = g.ending_at_guard<char>(s.size() + 1);
  memcpy(p, s.data(), s.size());
  p[s.size()] = 0;
  return p;
}

}  // namespace zep::test
