// SPDX-License-Identifier: MIT
// system.cpp: the process's program name in its argument strings, creation
// of directory paths, processor and memory figures, and seeding of random().
//
// Choices beyond the plain contract:
// - the program-name area covers argv[0] and only the following strings that
//   lie directly behind the previous one's terminator, so an argument vector
//   that is not laid out contiguously never lets a name be written outside
//   its strings; the area's length is kept at full width, so a name clears
//   the whole area however long the arguments were, and only the results
//   are capped (INT_MAX, and 65535 for zeptool_SetProgName's Word); a
//   negative argument count gives -1 and changes nothing;
// - a directory path is made a directory as a whole: "a/b" creates a and
//   a/b, as "a/b/" does; an existing entry that is not a directory is
//   reported with the reason text of ENOTDIR; a mkdir that fails because
//   another process has just made the directory counts as success;
// - memory figures are computed in 64 bits whatever the memory unit, so
//   machines with more than 4 GiB do not wrap;
// - the seed falls back on the clock also when the random device opens but
//   cannot be read.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "zeptool.h"

namespace {

char *zeptool_PN = nullptr;  // the program-name area: argv[0] onwards
size_t zeptool_PNl = 0;      // bytes of it that may be overwritten

struct sysinfo si;  // the figures of the last successful sysinfo call

constexpr u64 k_page = 4096;

u64 to_pages(u64 unit, u64 count) { return unit == k_page ? count : (unit * count) >> 12; }

// The sysconf fallback for a count of system pages; 0 when unknown.
u64 sysconf_pages(int name) {
  const long page = sysconf(_SC_PAGESIZE), count = sysconf(name);
  if (page <= 0 || count < 0) return 0;
  return to_pages(u64(page), u64(count));
}

// 0 when dir exists as a directory or has been created, else 1 with the
// reason on standard error.
int ensure_dir(const char *dir) {
  struct stat st;
  if (stat(dir, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 0;
    fprintf(stderr, "Can't create dir %s (%s)\n", dir, strerror(ENOTDIR));
    return 1;
  }
  if (errno != ENOENT) {
    fprintf(stderr, "Can't create dir %s (%s)\n", dir, strerror(errno));
    return 1;
  }
  if (mkdir(dir, 0755) == 0) return 0;
  const int error = errno;
  // Another process may have made it between stat and mkdir: a directory
  // there now is what was asked for; anything else keeps mkdir's reason.
  if (error == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  fprintf(stderr, "Failed to create dir %s (%s)\n", dir, strerror(error));
  return 1;
}

}  // namespace

extern "C" {

int zeptool_PrepareProgName(int argc, char **argv) {
  if (argc == 0) return 0;
  if (argc < 0 || !argv || !argv[0]) return -1;
  char *last = argv[0] + strlen(argv[0]);  // the area's last terminator
  for (int i = 1; i < argc && argv[i] == last + 1; ++i) last = argv[i] + strlen(argv[i]);
  for (int i = 1; i < argc; ++i) argv[i] = last;
  const size_t len = size_t(last - argv[0]);
  zeptool_PN = argv[0];
  zeptool_PNl = len;
  return len < INT_MAX ? int(len) : INT_MAX;
}

Word zeptool_SetProgName(const char *name) {
  if (!zeptool_PN || !name) return 0;
  const size_t n = strnlen(name, zeptool_PNl);
  memmove(zeptool_PN, name, n);  // the name may come from the area itself
  memset(zeptool_PN + n, 0, zeptool_PNl - n);
  return Word(zeptool_PNl < 0xFFFF ? zeptool_PNl : 0xFFFF);
}

int zeptool_EnforceDir(char *path) {
  if (!path || !*path) return -1;
  char *rest = path;
  for (;;) {
    char *sep = strchr(rest, '/');
    if (!sep) sep = strchr(rest, '\\');
    if (!sep) break;
    if (sep != path) {  // the empty prefix of an absolute path is skipped
      const char saved = *sep;
      *sep = 0;
      const int failed = ensure_dir(path);
      *sep = saved;
      if (failed) return 1;
    }
    rest = sep + 1;
  }
  return *rest ? ensure_dir(path) : 0;
}

long zeptool_GetAvailCPUs(void) { return sysconf(_SC_NPROCESSORS_ONLN); }

u64 zeptool_GetSysRAM(void) {
  if (sysinfo(&si) == 0) return to_pages(si.mem_unit, si.totalram);
  return sysconf_pages(_SC_PHYS_PAGES);
}

u64 zeptool_GetAvailRAM(void) {
  if (si.uptime == 0) zeptool_GetSysRAM();
  if (si.uptime == 0) return sysconf_pages(_SC_AVPHYS_PAGES);
  return to_pages(si.mem_unit, u64(si.freeram) + si.bufferram + si.freeswap);
}

void zeptool_Randomize(void) {
  u64 seed = 0;
  bool read = false;
  if (FILE *f = fopen("/dev/urandom", "rb")) {
    read = fread(&seed, sizeof seed, 1, f) == 1;
    fclose(f);
  }
  if (!read) seed = zeptool_GetuT();
  srandom(unsigned(seed));
}

}  // extern "C"
