// SPDX-License-Identifier: MIT
// set.cpp: the unique-value arrays SetAdd8 .. SetAdd64, caller-held sets of
// distinct values that grow with realloc in steps of 512 elements and find
// their members through the value-search slots.
#include <stdlib.h>

#include "dispatch.hpp"

namespace {
using namespace zep::detail;

constexpr u32 k_refused = 0xFFFFFFFFu;
constexpr u32 k_step = 512;
// The largest multiple of the step that a u32 capacity can hold.
constexpr u32 k_max_capacity = 0xFFFFFFFFu - (k_step - 1);

template <typename T>
u32 set_add(T **array, T value, u32 *count, u32 *capacity) {
  T *const a = *array;
  const u32 n = *count;
  if (a != nullptr) {
    if (auto *const search = search_family<T>::entry(a, value, n)) {
      if (const T *hit = search(a, value, n)) return static_cast<u32>(hit - a);
    } else if (n != 0) {
      // The search's selection could not get its scratch block and nobody
      // looked: appending might duplicate a member. An empty set needs no
      // search.
      return k_refused;
    }
    if (n < *capacity) {
      a[n] = value;
      *count = n + 1;
      return n;
    }
  }
  const u64 grown = (u64{n} + k_step) & ~u64{k_step - 1};
  if (grown > k_max_capacity) return k_refused;
  T *const b = static_cast<T *>(realloc(a, grown * sizeof(T)));
  if (b == nullptr) return k_refused;  // the old block, count and capacity stay valid
  *array = b;
  *capacity = static_cast<u32>(grown);
  b[n] = value;
  *count = n + 1;
  return n;
}
}  // namespace

extern "C" {

u32 SetAdd8(Byte **array, Byte value, u32 *count, u32 *capacity) {
  return set_add<Byte>(array, value, count, capacity);
}
u32 SetAdd16(Word **array, Word value, u32 *count, u32 *capacity) {
  return set_add<Word>(array, value, count, capacity);
}
u32 SetAdd32(u32 **array, u32 value, u32 *count, u32 *capacity) {
  return set_add<u32>(array, value, count, capacity);
}
u32 SetAdd64(u64 **array, u64 value, u32 *count, u32 *capacity) {
  return set_add<u64>(array, value, count, capacity);
}

}  // extern "C"
