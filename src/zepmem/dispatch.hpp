// SPDX-License-Identifier: MIT
// dispatch.hpp: the two slot selectors, written once for every family.
//
// A family supplies its slot, its table and (for timing) its benchmark call;
// its Init_<slot> is then a one-line forward to select_by_timing or
// select_first_entry. The fills and value searches, which other primitives
// call through their slots, are named here once (fill_family, search_family),
// so that such a call can learn whether its own selection succeeded.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <type_traits>

#include "portable.hpp"
#include "zepmem.h"

namespace zep::detail {

// Size of the block on which a timing selector runs each entry.
inline constexpr u32 k_scratch_bytes = 32768;
// Rounds of a timing selection: every entry is timed once per round.
inline constexpr unsigned k_timing_rounds = 2;

// Keeps a benchmark call's result alive so that the call is not optimised away.
template <typename T>
inline void keep(T value) {
  asm volatile("" : : "r"(value) : "memory");
}

// The choice rule: durations[i] is entry i's time (in a selection the lower
// of its two), present[i] false for a null entry (skipped, never chosen). The
// first present entry is taken, then a later one only when its time is below
// 7/8 of the chosen one's: faster by more than an eighth. The 32 KiB block
// the entries are timed on says little of the short arrays most calls pass,
// where entry 0, the version at the processor's width, is the one to keep
// (a string store a few per cent faster on the block runs at a fraction of
// its speed at 64 bytes), so only an entry plainly faster displaces it.
// Equal times keep the earlier entry, and a time of 0 (a call quicker than
// the clock's tick) holds. With no present entry the result is 0.
inline constexpr u64 k_choice_margin_num = 7, k_choice_margin_den = 8;

constexpr bool plainly_faster(u64 d, u64 chosen) {
  // In 128 bits: a clock that stepped back gives times near 2^64.
  using wide = unsigned __int128;
  return wide{d} * k_choice_margin_den < wide{chosen} * k_choice_margin_num;
}

constexpr unsigned choose_fastest(const u64 *durations, const bool *present, unsigned n) {
  bool any = false;
  unsigned chosen = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (!present[i]) continue;
    if (!any || plainly_faster(durations[i], durations[chosen])) {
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

// The clock the timing selectors read around each benchmark call: monotonic
// nanoseconds, since a call over the scratch block takes well under a
// microsecond and a wall clock may step meanwhile. A pointer so that tests
// can script it.
u64 monotonic_ns();
extern u64 (*selection_clock)();
// The call monotonic_ns reads the clock with (clock_gettime), a pointer so
// that tests can make it fail. A failed read gives 0: every entry then ties
// and the choice keeps entry 0.
extern int (*read_clock)(clockid_t, struct timespec *);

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

// Fills n elements from d with v through the fill slot of T's width; defined
// below, after the families it reaches.
template <typename T>
inline void fill_through_slot(T *d, T v, u32 n);

// Timing selection of one family. Bench(entry, scratch, args...) makes the
// family's benchmark call of one entry on the cleared scratch block (args are
// the caller's, which memsearch8a needs). ClearsItself is set only for
// memset32, which cannot clear the block through its own slot.
template <auto &Slot, auto &Table, auto Bench, bool ClearsItself = false>
struct timing {
  using Fn = std::remove_pointer_t<std::remove_reference_t<decltype(Slot)>>;
  static constexpr auto &slot = Slot;
  static constexpr unsigned n = std::extent_v<std::remove_reference_t<decltype(Table)>>;
  static_assert(n >= 1 && n <= k_dmMax_NF);

  // Times every entry on a cleared scratch block, stores the fastest in the
  // slot and returns it. Null when the block cannot be had: nothing is
  // stored and the caller's operation is not to be carried out.
  template <typename... A>
  static Fn *choose(A... args) {
    void *scratch = malloc(k_scratch_bytes);
    if (scratch == nullptr) return nullptr;
    // Cleared so that no benchmark call finds its value (memsearch8a would
    // otherwise write every match into the caller's array).
    if constexpr (ClearsItself)
      fill_gen(static_cast<u32 *>(scratch), 0u, k_scratch_bytes / 4);
    else
      fill_through_slot(static_cast<u32 *>(scratch), 0u, k_scratch_bytes / 4);

    // Two rounds over the whole table, each clock reading ending one entry's
    // time and starting the next; an entry's figure is the lower of its two
    // times. The second round runs warm (a first pass of a wide vector entry
    // may time the vector unit's wake-up), and one interruption of a pass
    // decides nothing.
    u64 durations[n];
    bool present[n];
    for (unsigned i = 0; i < n; ++i) present[i] = Table[i] != nullptr;
    for (unsigned round = 0; round < k_timing_rounds; ++round) {
      u64 before = selection_clock();
      for (unsigned i = 0; i < n; ++i) {
        if (present[i]) Bench(Table[i], scratch, args...);
        const u64 after = selection_clock();
        if (round == 0 || after - before < durations[i]) durations[i] = after - before;
        before = after;
      }
    }

    Fn *const chosen = table_entry(Table, choose_fastest(durations, present, n));
    store_slot(Slot, chosen);
    free(scratch);
    return chosen;
  }

  // The selector: the entry this selection chose makes the caller's call.
  // Without a scratch block the call is not carried out (nothing, 0 or null)
  // and the slot stays armed for a retry.
  template <typename... A>
  static auto select(A... args) -> decltype(Slot(args...)) {
    if (Fn *const f = choose(args...)) return f(args...);
    if constexpr (!std::is_void_v<decltype(Slot(args...))>) return {};
  }
};

template <auto &Slot, auto &Table, auto Bench, bool ClearsItself = false, typename... A>
auto select_by_timing(A... args) -> decltype(Slot(args...)) {
  return timing<Slot, Table, Bench, ClearsItself>::select(args...);
}

// A timing family that other primitives call through its slot (the fills,
// the value searches); Init is its selector.
template <typename Timing, auto &Init>
struct called_family : Timing {
  using typename Timing::Fn;

  // The entry for one call: the slot, loaded once, or, while it holds the
  // selector, the entry this very selection chose. Null when that selection
  // could not get its block, so that the caller learns it from its own call:
  // the slot itself may meanwhile hold another thread's choice.
  template <typename... A>
  static Fn *entry(A... args) {
    Fn *const f = load_slot(Timing::slot);
    return f == &Init ? Timing::choose(args...) : f;
  }
};

// First-entry selector: entry 0, no timing, no allocation.
template <auto &Slot, auto &Table, typename... A>
auto select_first_entry(A... args) -> decltype(Slot(args...)) {
  const auto entry = table_entry(Table, 0);
  store_slot(Slot, entry);
  return entry(args...);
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

// The fill and value-search families of each width, which the library also
// calls from inside other primitives; their selectors forward here.
template <typename T>
struct width_families;
// T names a type, which no parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZEP_WIDTH_FAMILIES(T, bits)                                                       \
  template <>                                                                             \
  struct width_families<T> {                                                              \
    using fill = called_family<                                                           \
        timing<memset##bits, memset##bits##_f, bench_array_value<T>, sizeof(T) == 4>,     \
        Init_memset##bits>;                                                               \
    using search =                                                                        \
        called_family<timing<memsearch##bits, memsearch##bits##_f, bench_array_value<T>>, \
                      Init_memsearch##bits>;                                              \
  };
ZEP_WIDTH_FAMILIES(Byte, 8)
ZEP_WIDTH_FAMILIES(Word, 16)
ZEP_WIDTH_FAMILIES(u32, 32)
ZEP_WIDTH_FAMILIES(u64, 64)
#undef ZEP_WIDTH_FAMILIES
// NOLINTEND(bugprone-macro-parentheses)

template <typename T>
using fill_family = typename width_families<T>::fill;
template <typename T>
using search_family = typename width_families<T>::search;

// The library fills through a slot only here. When the slot's selection
// cannot get its block, the elements are stored one by one, so a caller never
// finds its block unfilled.
template <typename T>
inline void fill_through_slot(T *d, T v, u32 n) {
  if (auto *const f = fill_family<T>::entry(d, v, n))
    f(d, v, n);
  else
    fill_gen(d, v, n);
}

}  // namespace zep::detail
