// SPDX-License-Identifier: MIT
// text_scan.hpp: the vector operations of common/simd.hpp and the text
// shapes of text_shapes.hpp over them, in their two versions: as they are,
// in zep::detail::baseline over 16-byte blocks, and compiled for x86-64-v3
// in zep::detail::x86_64_v3 over 32-byte blocks. One source included once
// per target; a file includes either this or the memory module's scan.hpp.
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

#define ZEP_TARGET_NAME baseline
#include "common/simd.hpp"
#include "zeptool/text_shapes.hpp"
#undef ZEP_TARGET_NAME

ZEP_BEGIN_X86_64_V3
#define ZEP_TARGET_V3 1
#define ZEP_TARGET_NAME x86_64_v3
#include "common/simd.hpp"
#include "zeptool/text_shapes.hpp"
#undef ZEP_TARGET_V3
#undef ZEP_TARGET_NAME
ZEP_END_X86_64_V3
