// SPDX-License-Identifier: MIT
// dispatch.hpp: the two slot selectors, written once for every family.
//
// A family supplies its slot, its table and (for timing) its benchmark call;
// its Init_<slot> is then a one-line forward to select_by_timing or
// select_first_entry.
#pragma once

#include <stdlib.h>

#include <type_traits>

#include "portable.hpp"
#include "zepmem.h"
#include "zeptool.h"

namespace zep::detail {

// Size of the block on which a timing selector runs each entry once.
inline constexpr u32 k_scratch_bytes = 32768;

// Keeps a benchmark call's result alive so that the call is not optimised away.
template <typename T>
inline void keep(T value) {
  asm volatile("" : : "r"(value) : "memory");
}

// The choice rule over one timing pass: durations[i] is entry i's time,
// present[i] false for a null entry (skipped, never chosen). The first present
// entry is taken, then any later one strictly faster than the best so far, so
// equal times keep the earlier entry and a time of 0 (a call quicker than the
// clock's tick, the fastest there is) holds. With no present entry the result
// is 0.
constexpr unsigned choose_fastest(const u64 *durations, const bool *present, unsigned n) {
  bool any = false;
  unsigned chosen = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (!present[i]) continue;
    if (!any || durations[i] < durations[chosen]) {
      any = true;
      chosen = i;
    }
  }
  return chosen;
}

template <typename Fn>
inline void store_slot(Fn *&slot, Fn *entry) {
  // One pointer-sized store: a concurrent caller sees the old or the new entry.
  __atomic_store_n(&slot, entry, __ATOMIC_RELAXED);
}

// Every read of a slot inside the library goes through here.
template <typename Fn>
inline Fn *load_slot(Fn *&slot) {
  return __atomic_load_n(&slot, __ATOMIC_RELAXED);
}

// The entry as the table holds it, read at run time. An entry may be an
// indirect function, whose address the loader resolves in the table but which
// code naming it reaches through a stub of its own: the slot takes the
// table's value, so that it compares equal to its entry.
template <typename Fn, size_t N>
inline Fn *table_entry(Fn *const (&table)[N], unsigned i) {
  Fn *const *t = table;
  asm("" : "+r"(t));  // hides which table this is, so the read is not folded
  return t[i];
}

// True while Slot still holds its selector Init: the slot's first call could
// not get its scratch block and did nothing.
template <auto &Slot, auto &Init>
inline bool still_armed() {
  return load_slot(Slot) == &Init;
}

// Fills n elements from d with v through a fill slot. When the slot could not
// select, the call stored nothing and the elements are stored one by one, so
// a caller never finds its block unfilled.
template <auto &Slot, auto &Init, typename T>
inline void fill_via(T *d, T v, u32 n) {
  load_slot(Slot)(d, v, n);
  if (still_armed<Slot, Init>()) fill_gen(d, v, n);
}

// The fill slot of T's width; the library fills through slots only here.
template <typename T>
inline void fill_through_slot(T *d, T v, u32 n) {
  if constexpr (sizeof(T) == 1)
    fill_via<memset8, Init_memset8>(d, v, n);
  else if constexpr (sizeof(T) == 2)
    fill_via<memset16, Init_memset16>(d, v, n);
  else if constexpr (sizeof(T) == 4)
    fill_via<memset32, Init_memset32>(d, v, n);
  else
    fill_via<memset64, Init_memset64>(d, v, n);
}

// Timing selector. Bench(entry, scratch, args...) makes the family's benchmark
// call of one entry on the cleared scratch block (args are the caller's, which
// memsearch8a needs). ClearsItself is set only for memset32, which cannot
// clear the block through its own slot.
template <auto &Slot, auto &Table, auto Bench, bool ClearsItself = false, typename... A>
auto select_by_timing(A... args) -> decltype(Slot(args...)) {
  using R = decltype(Slot(args...));
  constexpr unsigned n = std::extent_v<std::remove_reference_t<decltype(Table)>>;
  static_assert(n >= 1 && n <= k_dmMax_NF);

  void *scratch = malloc(k_scratch_bytes);
  if (scratch == nullptr) {
    // The operation is not carried out; the slot stays armed for a retry.
    if constexpr (std::is_void_v<R>)
      return;
    else
      return R{};
  }
  // Cleared so that no benchmark call finds its value (memsearch8a would
  // otherwise write every match into the caller's array).
  if constexpr (ClearsItself)
    fill_gen(static_cast<u32 *>(scratch), 0u, k_scratch_bytes / 4);
  else
    fill_through_slot(static_cast<u32 *>(scratch), 0u, k_scratch_bytes / 4);

  u64 t[n + 1];
  u64 durations[n];
  bool present[n];
  t[0] = zeptool_GetuT();
  for (unsigned i = 0; i < n; ++i) {
    present[i] = Table[i] != nullptr;
    if (present[i]) Bench(Table[i], scratch, args...);
    t[i + 1] = zeptool_GetuT();
  }
  for (unsigned i = 0; i < n; ++i) durations[i] = t[i + 1] - t[i];

  store_slot(Slot, table_entry(Table, choose_fastest(durations, present, n)));
  free(scratch);
  return load_slot(Slot)(args...);
}

// First-entry selector: entry 0, no timing, no allocation.
template <auto &Slot, auto &Table, typename... A>
auto select_first_entry(A... args) -> decltype(Slot(args...)) {
  store_slot(Slot, table_entry(Table, 0));
  return load_slot(Slot)(args...);
}

// Benchmark call of a family whose entries take (array, value, count) over the
// whole scratch block: the fills store 1, the searches look for an absent 1.
template <typename T>
inline constexpr auto bench_array_value = [](auto *entry, void *scratch, auto...) {
  if constexpr (std::is_void_v<decltype(entry(static_cast<T *>(scratch), T(1), 0u))>)
    entry(static_cast<T *>(scratch), T(1), k_scratch_bytes / u32(sizeof(T)));
  else
    keep(entry(static_cast<T *>(scratch), T(1), k_scratch_bytes / u32(sizeof(T))));
};

}  // namespace zep::detail
