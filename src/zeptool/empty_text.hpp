// SPDX-License-Identifier: MIT
// empty_text.hpp: the one empty text that the toolkit's text functions give
// in place of a result they cannot make, so that it can always be printed.
#pragma once

namespace zep::detail {

// Read-only storage: a caller that writes to it faults instead of silently
// changing every later empty result.
extern const char k_empty_text[1];

inline char *empty_text() { return const_cast<char *>(k_empty_text); }

}  // namespace zep::detail
