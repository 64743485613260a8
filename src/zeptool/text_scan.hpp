// SPDX-License-Identifier: MIT
// text_scan.hpp: the vector operations of common/simd.hpp and the text
// shapes of text_shapes.hpp over them, in their two versions: as they are,
// in zep::detail::baseline over 16-byte blocks, and compiled for x86-64-v3
// in zep::detail::x86_64_v3 over 32-byte blocks, through
// common/per_target.hpp; a file includes either this or the memory module's
// scan.hpp.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "common/multiversion.hpp"
#include "zeptool.h"
#include "zeptool/ascii.hpp"
#include "zeptool/utf8.hpp"

namespace zep::detail::baseline {
namespace ascii = zep::detail::ascii;
}
namespace zep::detail::x86_64_v3 {
namespace ascii = zep::detail::ascii;
}

#define ZEP_SHAPES_HEADER "zeptool/text_shapes.hpp"
#include "common/per_target.hpp"
#undef ZEP_SHAPES_HEADER
