// SPDX-License-Identifier: MIT
// large_fill.hpp: from which size a fill goes to the string store, by the
// processor that runs it; the rule is a pure function of what CPUID
// reports, so that it can be tested for processors other than this one.
#pragma once

#include "zeptypes.h"

namespace zep::detail {

// What the rule reads: the vendor, the family as CPUID composes it (base
// plus extended family) and the sizes in bytes of the core's L2 and of the
// L3 it shares, 0 where the processor reports none.
enum class cpu_vendor : unsigned { other, amd, intel };
struct fill_cpu {
  cpu_vendor vendor;
  u32 family;
  u64 l2_bytes, l3_bytes;
};

// When nothing better is known: the size measured on an AMD EPYC of family
// 19h (Zen 3).
inline constexpr u64 k_default_string_store_bytes = u64{16} << 20;

// No hand-off lies below this: smaller fills decide without asking.
inline constexpr u64 k_string_store_floor = u64{256} << 10;

// Fills of this many bytes and more go to the string store (at least the
// floor).
u64 string_store_bytes_for(const fill_cpu &c);

// The same for this processor, read once.
u64 string_store_bytes();

}  // namespace zep::detail
