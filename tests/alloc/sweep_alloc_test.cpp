// SPDX-License-Identifier: MIT
// A fixed scenario of every library operation that may allocate (selectors,
// unique-value arrays, conversion buffer, UTF-8 search buffer, scratch-buffer
// ring), run with the 1st, 2nd, ... n-th allocation failing (and every one
// after it) until a run meets no failure. Each operation must either do its
// work or be refused exactly as its contract says, with nothing changed; then
// memory comes back, every refused operation is retried and must succeed.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/failing_alloc.h"
#include "support/set_traits.h"
#include "zepmem.h"
#include "zeptool.h"

namespace {
using zep::test::allocation_calls;
using zep::test::FailingAllocations;
using zep::test::Set;

enum class Outcome { done, refused };

// One operation of the scenario. `arm` puts it back at its start (slots
// unselected, sets empty); `attempt` tries the rest of its work once and
// checks every result it sees, which is either right or a contract refusal.
struct Op {
  const char *name;
  std::function<void()> arm;
  std::function<Outcome()> attempt;
};

// A slot call that either gives `right()` or, with the slot still at its
// selector, the operation's refusal `refused()`.
template <typename Fn>
Op slot_op(const char *name, Fn *&slot, Fn *selector, std::function<void()> arm,
           std::function<void()> call, std::function<bool()> right, std::function<bool()> refused) {
  return {name,
          [&slot, selector, arm] {
            slot = selector;
            arm();
          },
          [=, &slot] {
            call();
            if (right()) {
              EXPECT_NE(slot, selector) << name;
              return Outcome::done;
            }
            EXPECT_TRUE(refused()) << name << ": neither the result nor the refusal";
            EXPECT_EQ(slot, selector) << name << ": refused, but the slot was selected";
            return Outcome::refused;
          }};
}

// Adds `total` distinct values to a set of T in order (and, after each new
// one, an old one again). A refused add must leave block, count, capacity
// and contents as they were.
template <typename T>
struct SetScenario {
  Set<T> s;
  u32 next = 0;
  u32 total;
  explicit SetScenario(u32 total_values) : total(total_values) {}

  static T value(u32 k) { return static_cast<T>(k * 7u + 1u); }

  void arm() {
    free(s.a);
    s.a = nullptr;
    s.n = s.cap = 0;
    next = 0;
    zep::test::SetWidth<T>::slot() = zep::test::SetWidth<T>::selector();
  }

  Outcome attempt(const char *name) {
    for (; next < total; ++next) {
      T *const a = s.a;
      const u32 n = s.n, cap = s.cap;
      const std::vector<T> before(a, a + n);
      const u32 r = s.add(value(next));
      if (r == 0xFFFFFFFFu) {
        EXPECT_EQ(a, s.a) << name;
        EXPECT_EQ(n, s.n) << name;
        EXPECT_EQ(cap, s.cap) << name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.a)) << name;
        return Outcome::refused;
      }
      EXPECT_EQ(next, r) << name << ": value " << next;
      const u32 old = next / 2;
      const u32 again = s.add(value(old));
      if (again == 0xFFFFFFFFu) {
        // Only a search that could not be selected refuses a present value.
        EXPECT_EQ(zep::test::SetWidth<T>::slot(), zep::test::SetWidth<T>::selector()) << name;
        ++next;
        return Outcome::refused;
      }
      EXPECT_EQ(old, again) << name;
    }
    EXPECT_EQ(total, s.n) << name;
    for (u32 k = 0; k < s.n; ++k)
      if (s.a[k] != value(k)) {
        ADD_FAILURE() << name << ": element " << k << " lost";
        break;
      }
    return Outcome::done;
  }
};

class AllocationSweep : public testing::Test {
 protected:
  Byte fill8[100];
  alignas(8) u64 fill64[40];
  alignas(16) Word words[300];
  alignas(16) u32 sum_words[500];
  Byte bytes[700];
  u32 positions[700];
  const Word *found16 = nullptr;
  size_t grow = 0;  // runs so far: the toolkit texts grow with it
  u32 sum = 0, matches = 0;
  SetScenario<u32> set32{1100};  // grows twice, past 512 and 1024
  SetScenario<Byte> set8{200};
  SetScenario<u64> set64{20};
  std::vector<Op> ops;

  void sweep(bool once, int clobber);

  void SetUp() override {
    for (u32 k = 0; k < 300; ++k) words[k] = static_cast<Word>(k);
    for (u32 k = 0; k < 500; ++k) sum_words[k] = k * 2654435761u;
    for (u32 k = 0; k < 700; ++k) bytes[k] = static_cast<Byte>(k % 7);

    // The toolkit's module-owned blocks are never freed, so each run asks
    // for more than the last, and their growth meets the failure points.
    ops.push_back({"UTF8toCP1252 (conversion buffer)", [this] { ++grow; },
                   [this] {
                     const size_t n = 1500 + 1100 * grow;
                     const std::string in = utf8_text(n);
                     const char *r = zeptool_UTF8toCP1252(in.c_str(), 0);
                     const std::string want(n, '\xE9');
                     if (r != nullptr && want == r) return Outcome::done;
                     // Null without a buffer, else the bytes that fitted.
                     EXPECT_TRUE(r == nullptr || want.compare(0, strlen(r), r) == 0);
                     return Outcome::refused;
                   }});
    ops.push_back({"UTF8strstr (search buffer)", [] {},
                   [this] {
                     const std::string text = utf8_text(300 + 500 * grow) + "Needle";
                     const int r = zeptool_UTF8strstr(text.c_str(), "NEEDLE");
                     if (r == 0) return Outcome::done;
                     EXPECT_EQ(-32, r);
                     return Outcome::refused;
                   }});
    ops.push_back({"Print (scratch-buffer ring)", [] {},
                   [this] {
                     const std::string want(3000 + 1000 * grow, 'p');
                     const char *r = zeptool_Print("%s", want.c_str());
                     if (r != nullptr && want == r) return Outcome::done;
                     EXPECT_STREQ("", r);
                     return Outcome::refused;
                   }});
    ops.push_back(slot_op(
        "memset8 (with memset32 nested)", memset8, &Init_memset8,
        [this] {
          memset32 = Init_memset32;
          memset(fill8, 0, sizeof fill8);
        },
        [this] { memset8(fill8, 0x11, 100); },
        [this] { return all_bytes(fill8, sizeof fill8, 0x11); },
        [this] { return all_bytes(fill8, sizeof fill8, 0); }));
    ops.push_back(slot_op(
        "memset64", memset64, &Init_memset64, [this] { memset(fill64, 0, sizeof fill64); },
        [this] { memset64(fill64, 0x0102030405060708u, 40); },
        [this] {
          for (u64 x : fill64)
            if (x != 0x0102030405060708u) return false;
          return true;
        },
        [this] { return all_bytes(fill64, sizeof fill64, 0); }));
    ops.push_back(slot_op(
        "memsearch16", memsearch16, &Init_memsearch16, [this] { found16 = nullptr; },
        [this] { found16 = memsearch16(words, 257, 300); },
        [this] { return found16 == words + 257; }, [this] { return found16 == nullptr; }));
    ops.push_back(slot_op(
        "memsearch8a", memsearch8a, &Init_memsearch8a, [this] { matches = 0; },
        [this] { matches = memsearch8a(positions, bytes, 3, 700); },
        [this] { return matches == 100 && positions[99] == 696; },
        [this] { return matches == 0; }));
    ops.push_back(slot_op(
        "ChkSum32", ChkSum32, &Init_ChkSum32, [this] { sum = 0; },
        [this] { sum = ChkSum32(sum_words, 500, 9); },
        [this] {
          u32 want = 9;
          for (u32 w : sum_words) want += w;
          return sum == want;
        },
        [this] { return sum == 0; }));
    add_set_op("SetAdd32", set32);
    add_set_op("SetAdd8", set8);
    add_set_op("SetAdd64", set64);
  }

  // n times U+00E9 in UTF-8.
  static std::string utf8_text(size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s += "\xC3\xA9";
    return s;
  }

  static bool all_bytes(const void *p, size_t n, Byte v) {
    const Byte *b = static_cast<const Byte *>(p);
    for (size_t k = 0; k < n; ++k)
      if (b[k] != v) return false;
    return true;
  }

  template <typename T>
  void add_set_op(const char *name, SetScenario<T> &set) {
    ops.push_back({name, [&set] { set.arm(); }, [&set, name] { return set.attempt(name); }});
  }
};

// Runs the scenario with the n-th allocation refused (and, unless `once`,
// every one after it) for n = 1, 2, ... until a run meets no refusal; with
// `clobber`, every successful allocation sets errno to it.
void AllocationSweep::sweep(bool once, int clobber) {
  zep::test::ErrnoChangingAllocations errno_changes(clobber);
  unsigned long n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 400u) << "the scenario never ran without a failure";
    for (Op &op : ops) op.arm();
    std::vector<Op *> refused;
    const unsigned long calls = allocation_calls();
    {
      std::optional<FailingAllocations> from_n;
      std::optional<zep::test::RefusedOnce> only_n;
      if (once)
        only_n.emplace(n);
      else
        from_n.emplace(n);
      for (Op &op : ops)
        if (op.attempt() == Outcome::refused) refused.push_back(&op);
    }
    const bool any_failed = allocation_calls() - calls >= n;
    EXPECT_TRUE(any_failed || refused.empty()) << "refused with memory to spare, at " << n;
    // With memory back, whatever was refused finishes.
    for (Op *op : refused)
      EXPECT_EQ(Outcome::done, op->attempt())
          << op->name << " still refused with memory back (failing allocation " << n << ")";
    if (HasFailure()) {
      ADD_FAILURE() << "at failing allocation " << n;
      return;
    }
    if (!any_failed) break;
  }
  EXPECT_GT(n, 5u);  // the scenario does allocate
}

TEST_F(AllocationSweep, EveryFailurePointIsRefusedCleanlyAndRecovers) { sweep(false, 0); }

// Only one allocation refused, the ones after it allowed: whatever follows the
// refusal works on, and the refused operation alone is retried.
TEST_F(AllocationSweep, EveryAllocationRefusedOnceIsRefusedCleanlyAndRecovers) { sweep(true, 0); }

// Successful allocations that set errno are successes: nothing is refused
// for them, whether or not another allocation fails.
TEST_F(AllocationSweep, AllocationsThatChangeErrnoAreSuccesses) {
  sweep(false, ENOMEM);
  sweep(true, EAGAIN);
}

}  // namespace
