// SPDX-License-Identifier: MIT
// scan.hpp: the vector operations of common/simd.hpp and the shapes of
// shapes.hpp over them, in their three versions: as they are, in
// zep::detail::baseline, whose names zep::detail uses (the instantiations of
// the baseline versions and the `_sse` entries), compiled for x86-64-v3 in
// zep::detail::x86_64_v3 (the instantiations of the x86-64-v3 versions), and
// compiled for x86-64-v4 in zep::detail::x86_64_v4, through
// common/per_target.hpp.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include <type_traits>

#include "common/multiversion.hpp"
#include "portable.hpp"

namespace zep::detail {

// Blocks of 16 bytes one full step of the SSE2 scan tests at once. Kernels
// of three operations a block run faster in steps of half the size
// (measured), so a search may choose. Short arrays go in groups of four
// blocks, so that 64 or 256 bytes cost one test or four rather than a test
// a block.
inline constexpr u32 k_scan_step_blocks = 16;
inline constexpr u32 k_scan_half_step_blocks = k_scan_step_blocks / 2;

// Blocks of 32 bytes one step of the wide scan tests at once: 512 bytes ran
// faster than 256 at 32 KiB (measured).
inline constexpr u32 k_wide_step_blocks = 16;

// Blocks of 64 bytes one step of the 64-byte scan tests at once: 512 bytes,
// one compare into a mask register per step.
inline constexpr u32 k_v4_step_blocks = 8;

}  // namespace zep::detail

#define ZEP_SHAPES_HEADER "zepmem/shapes.hpp"
#define ZEP_SHAPES_UP_TO_V4 1
#include "common/per_target.hpp"
#undef ZEP_SHAPES_HEADER
#undef ZEP_SHAPES_UP_TO_V4

namespace zep::detail {
using namespace baseline;
}  // namespace zep::detail
