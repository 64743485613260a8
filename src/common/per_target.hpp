// SPDX-License-Identifier: MIT
// per_target.hpp: the vector operations of simd.hpp, and the shapes a module
// writes over them (the header ZEP_SHAPES_HEADER names, where defined), once
// per processor version: as they are in zep::detail::baseline, compiled for
// x86-64-v3 in zep::detail::x86_64_v3 and, where ZEP_SHAPES_UP_TO_V4 is
// defined, compiled for x86-64-v4 in zep::detail::x86_64_v4. That is one
// source compiled per target, not a copy: a template cannot take its
// instruction set from the function that instantiates it.
//
// No include guard: a module's scan header includes this file once, after
// <immintrin.h> and multiversion.hpp; a file includes one such header.

#define ZEP_TARGET_NAME baseline
#include "common/simd.hpp"
#if defined(ZEP_SHAPES_HEADER)
#include ZEP_SHAPES_HEADER
#endif
#undef ZEP_TARGET_NAME

ZEP_BEGIN_X86_64_V3
#define ZEP_TARGET_V3 1
#define ZEP_TARGET_NAME x86_64_v3
#include "common/simd.hpp"
#if defined(ZEP_SHAPES_HEADER)
#include ZEP_SHAPES_HEADER
#endif
#undef ZEP_TARGET_V3
#undef ZEP_TARGET_NAME
ZEP_END_X86_64_V3

#if defined(ZEP_SHAPES_UP_TO_V4)
ZEP_BEGIN_X86_64_V4
#define ZEP_TARGET_V3 1
#define ZEP_TARGET_V4 1
#define ZEP_TARGET_NAME x86_64_v4
#include "common/simd.hpp"
#if defined(ZEP_SHAPES_HEADER)
#include ZEP_SHAPES_HEADER
#endif
#undef ZEP_TARGET_V3
#undef ZEP_TARGET_V4
#undef ZEP_TARGET_NAME
ZEP_END_X86_64_V4
#endif
