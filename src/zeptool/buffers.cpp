// SPDX-License-Identifier: MIT
// buffers.cpp: the ring of growable scratch buffers and the texts made in it
// (formatted text, indentation, one field of a separated text), packed string
// lists and two small in-place character operations.
//
// Choices beyond the plain contract:
// - a request whose rounding to 512 bytes would wrap the 32-bit capacity
//   gives null rather than a block of the wrapped size;
// - a field of 32768 bytes or more, which the field's 16-bit length cannot
//   hold, gives the empty text rather than a wrong copy;
// - with the separator NUL the whole text is field 0 and there is no other
//   field, instead of a search past the terminator;
// - a ring text stays valid until eight further slots have been handed out,
//   so a call reads its texts before it takes a slot: zeptool_Print formats
//   into a kept staging block (a stack buffer until the first long text),
//   and only then puts the text into its slot;
// - zeptool_Print formats a text once when it fits the staging block, which
//   grows to the longest text yet (the C library's vsnprintf is slow on what
//   it must drop, so a pass that does not fit costs as much as the text);
//   a long text's slot then takes the staging block itself, and the slot's
//   block, never larger, becomes the staging block: no copy, and no slot's
//   capacity ever shrinks;
// - a successful allocation may change errno (ISO C allows it), so the ring
//   functions give it back as the caller left it, and both passes of a long
//   zeptool_Print see the caller's errno for %m.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "empty_text.hpp"
#include "zeptool.h"

namespace zep::detail {
const char k_empty_text[1] = {0};
}  // namespace zep::detail

namespace {
using zep::detail::empty_text;

// Allocated zero-filled on the first request and kept for the process's life;
// the layout (counter, pointers, capacities) makes it 104 bytes.
struct Ring {
  Byte next;
  char *buf[k_zeptool_MinTxtB];
  u32 cap[k_zeptool_MinTxtB];
};
static_assert(sizeof(Ring) == 104);

Ring *p_buf = nullptr;

constexpr u32 k_slot_step = 512;
constexpr Word k_max_field = 32767;

// Long formatted texts are made here before a slot is taken; kept and grown
// like a slot, so that repeated long texts allocate nothing once warm.
char *stage = nullptr;
u32 stage_cap = 0;

// Grows block to hold need bytes, in steps of 512; false (block and cap as
// they were) when memory runs out. need is at most 4294966784.
bool reserve(char *&block, u32 &cap, u32 need) {
  if (cap >= need) return true;
  const u32 grown = (need + (k_slot_step - 1)) & ~(k_slot_step - 1);
  char *buf = static_cast<char *>(realloc(block, grown));
  if (!buf) return false;
  block = buf;
  cap = grown;
  return true;
}

// A slot holding a copy of the n bytes at s and a terminator, or the empty
// text when no slot can be had. s may lie in the slot handed out: a text in
// it already fits, so the slot does not move, and memmove allows the overlap.
char *copy_to_slot(const char *s, u32 n) {
  u32 size = n + 1;
  char *buf = zeptool_GetBuf(&size);
  if (!buf) return empty_text();
  memmove(buf, s, n);
  buf[n] = 0;
  return buf;
}

}  // namespace

extern "C" {

char *zeptool_GetBuf(u32 *size) {
  if (!size || *size == 0 || *size > 0xFFFFFFFFu - (k_slot_step - 1)) return nullptr;
  // A successful allocation may change errno; a caller that formats a
  // message with %m after taking a slot must still see its own.
  const int caller_errno = errno;
  if (!p_buf) {
    p_buf = static_cast<Ring *>(calloc(1, sizeof(Ring)));
    if (!p_buf) return nullptr;  // the next request tries again
  }
  const Byte slot = p_buf->next;
  // On failure slot and counter stay as they were.
  if (!reserve(p_buf->buf[slot], p_buf->cap[slot], *size)) return nullptr;
  *size = p_buf->cap[slot];
  p_buf->next = Byte((slot + 1) % k_zeptool_MinTxtB);
  errno = caller_errno;
  return p_buf->buf[slot];
}

char *zeptool_Print(const char *format, ...) {
  if (!format) return empty_text();
  // The whole text is made before any slot is taken: an argument, or the
  // format itself, may lie in the slot that this call takes.
  const int caller_errno = errno;
  char first[k_slot_step];
  bool staged = stage != nullptr;  // the text is made in the staging block
  char *block = staged ? stage : first;
  const u32 block_cap = staged ? stage_cap : u32(sizeof first);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(block, block_cap, format, args);
  va_end(args);
  if (n >= 0 && u32(n) >= block_cap) {
    // Longer than any text yet: formatted again into the staging block
    // grown to fit it. Growing may change errno, and %m shows the caller's
    // in both passes. The length used is the one the second pass gave for
    // the bytes it wrote; a text that no longer fits is refused.
    if (!reserve(stage, stage_cap, u32(n) + 1)) {
      n = -1;
    } else {
      errno = caller_errno;
      n = vsnprintf(stage, stage_cap, format, again);
      if (n >= 0 && u32(n) >= stage_cap) n = -1;
      block = stage;
      staged = true;
    }
  }
  va_end(again);
  if (n < 0) return empty_text();
  u32 size = k_slot_step;
  char *buf = zeptool_GetBuf(&size);
  const bool is_long = buf && u32(n) >= k_slot_step;
  if (buf && u32(n) >= size) {
    // Too long for the first slot: the next one is sized for the exact text.
    u32 need = u32(n) + 1;
    buf = zeptool_GetBuf(&need);
  }
  if (!buf) return empty_text();
  const Byte slot = Byte((p_buf->next + k_zeptool_MinTxtB - 1) % k_zeptool_MinTxtB);
  if (is_long && staged && p_buf->cap[slot] <= stage_cap) {
    // The slot takes the staged text's block; its own becomes the stage.
    char *const text = stage;
    const u32 slot_cap = p_buf->cap[slot];
    p_buf->buf[slot] = text;
    p_buf->cap[slot] = stage_cap;
    stage = buf;
    stage_cap = slot_cap;
    buf = text;
  } else {
    memcpy(buf, block, size_t(n) + 1);
  }
  errno = caller_errno;
  return buf;
}

char *zeptool_Ident(Byte n) {
  if (n == 0) return empty_text();
  u32 size = u32(n) + 1;
  char *buf = zeptool_GetBuf(&size);
  if (!buf) return empty_text();
  memset(buf, ' ', n);
  buf[n] = 0;
  return buf;
}

char *zeptool_GetTokenStr(const char *text, char sep, Word k) {
  if (!text) return empty_text();
  for (; k > 0; --k) {
    text = sep ? strchr(text, sep) : nullptr;
    if (!text) return empty_text();
    ++text;
  }
  const char *end = strchr(text, sep);  // with the separator NUL: the terminator
  const size_t n = end ? size_t(end - text) : strlen(text);
  if (n == 0 || n > k_max_field) return empty_text();
  return copy_to_slot(text, u32(n));
}

int zeptool_AppendStr2StrList(char *list, const char *s, int pos, int size) {
  if (!list || !s || pos < 0 || size <= 0 || size - 1 <= pos) return 0;
  // The string and its terminator end at the buffer's last byte at the latest.
  const size_t n = strnlen(s, size_t(size - pos - 1));
  memcpy(list + pos, s, n);
  list[pos + n] = 0;
  return pos + int(n) + 1;
}

void zeptool_Slash2BackSlash(char *text) {
  if (!text) return;
  for (; *text; ++text)
    if (*text == '/') *text = '\\';
}

void zeptool_SwapChr(char *a, char *b) {
  if (!a || !b || *a == *b) return;
  const char c = *a;
  *a = *b;
  *b = c;
}

}  // extern "C"
