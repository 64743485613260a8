// SPDX-License-Identifier: MIT
// The system figures and the seeding when the system refuses: this
// executable is linked with --wrap for sysinfo and fopen (beside the
// allocator), so the library's calls of them land here, where a test can
// make sysinfo fail or give chosen figures, and make the random device
// unopenable or unreadable. Every other call passes through unchanged.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "support/fresh_process.h"
#include "zeptool.h"

namespace {

enum class SysinfoMode { real, fail, fake };
SysinfoMode g_sysinfo = SysinfoMode::real;
struct sysinfo g_fake_info;

// What fopen gives for the random device.
enum class DeviceMode { real, absent, empty, file };
DeviceMode g_device = DeviceMode::real;
const char *g_device_file = nullptr;  // opened instead for DeviceMode::file
int g_device_opens = 0;

}  // namespace

extern "C" {
int __real_sysinfo(struct sysinfo *);
FILE *__real_fopen(const char *, const char *);

int __wrap_sysinfo(struct sysinfo *info) {
  switch (g_sysinfo) {
    case SysinfoMode::fail:
      errno = ENOSYS;
      return -1;
    case SysinfoMode::fake:
      *info = g_fake_info;
      return 0;
    case SysinfoMode::real:
      break;
  }
  return __real_sysinfo(info);
}

FILE *__wrap_fopen(const char *path, const char *mode) {
  if (g_device == DeviceMode::real || strcmp(path, "/dev/urandom") != 0)
    return __real_fopen(path, mode);
  ++g_device_opens;
  switch (g_device) {
    case DeviceMode::absent:
      errno = EACCES;
      return nullptr;
    case DeviceMode::empty:
      return __real_fopen("/dev/null", mode);  // opens, but gives no byte
    default:
      return __real_fopen(g_device_file, mode);
  }
}
}

namespace {
using zep::test::in_fresh_process;

// Installed and available memory in 4096-byte pages as sysconf tells them.
u64 sysconf_pages(int name) { return u64(sysconf(name)) * u64(sysconf(_SC_PAGESIZE)) / 4096; }

// Without any successful sysinfo, both figures come from sysconf; figures
// taken later are used by GetAvailRAM even when sysinfo fails again.
TEST(SystemFigures, SysinfoFailingFallsBackOnSysconf) {
  in_fresh_process([]() -> const char * {
    g_sysinfo = SysinfoMode::fail;
    if (zeptool_GetSysRAM() != sysconf_pages(_SC_PHYS_PAGES)) return "installed memory";
    // Free memory moves between readings: within a factor of two of what
    // sysconf gives around the call, never the sysinfo sum of zeros.
    const u64 free_before = sysconf_pages(_SC_AVPHYS_PAGES);
    const u64 avail = zeptool_GetAvailRAM();
    const u64 free_after = sysconf_pages(_SC_AVPHYS_PAGES);
    const u64 low = free_before < free_after ? free_before : free_after;
    const u64 high = free_before < free_after ? free_after : free_before;
    if (avail == 0 || avail < low / 2 || avail > high * 2) return "available memory not sysconf's";
    g_sysinfo = SysinfoMode::fake;
    g_fake_info = {};
    g_fake_info.uptime = 1;
    g_fake_info.mem_unit = 4096;
    g_fake_info.totalram = 1000;
    g_fake_info.freeram = 10;
    g_fake_info.bufferram = 20;
    g_fake_info.freeswap = 30;
    if (zeptool_GetSysRAM() != 1000) return "installed memory from sysinfo";
    g_sysinfo = SysinfoMode::fail;
    if (zeptool_GetSysRAM() != sysconf_pages(_SC_PHYS_PAGES)) return "installed memory again";
    if (zeptool_GetAvailRAM() != 60) return "available memory from the last figures";
    return nullptr;
  });
}

// The figures in pages of 4096 bytes for every memory unit, beyond 32 bits.
TEST(SystemFigures, EveryMemoryUnit) {
  const struct {
    unsigned unit;
    unsigned long total, free, buffers, swap;
    u64 pages, avail;
  } cases[] = {
      {4096, 123456, 1, 2, 3, 123456, 6},
      {1, 64ul << 30, 4096 * 3, 4096, 8191, 16ul << 20, 5},
      {65536, 1ul << 22, 1, 1, 2, 1ul << 26, 64},
      {2048, 5, 1, 1, 1, 2, 1},
      {1u << 20, 1ul << 24, 1, 0, 0, 1ul << 32, 256},
  };
  for (const auto &c : cases) {
    g_sysinfo = SysinfoMode::fake;
    g_fake_info = {};
    g_fake_info.uptime = 1;
    g_fake_info.mem_unit = c.unit;
    g_fake_info.totalram = c.total;
    g_fake_info.freeram = c.free;
    g_fake_info.bufferram = c.buffers;
    g_fake_info.freeswap = c.swap;
    EXPECT_EQ(c.pages, zeptool_GetSysRAM()) << c.unit;
    EXPECT_EQ(c.avail, zeptool_GetAvailRAM()) << c.unit;
  }
  g_sysinfo = SysinfoMode::real;
  zeptool_GetSysRAM();  // the real figures again for whoever comes next
}

// The first values random() gives after srandom(seed).
struct Sequence {
  long v[3];
  bool operator==(const Sequence &o) const { return memcmp(v, o.v, sizeof v) == 0; }
};
Sequence sequence_now() { return {{random(), random(), random()}}; }
Sequence sequence_of(unsigned seed) {
  srandom(seed);
  return sequence_now();
}

// Seeds from the clock when the device cannot be opened, or opens and gives
// no bytes: the sequence is that of a clock reading taken during the call.
TEST(Seeding, DeviceUnusableFallsBackOnTheClock) {
  for (const DeviceMode mode : {DeviceMode::absent, DeviceMode::empty}) {
    g_device = mode;
    g_device_opens = 0;
    const u64 before = zeptool_GetuT();
    zeptool_Randomize();
    const Sequence got = sequence_now();
    const u64 after = zeptool_GetuT();
    g_device = DeviceMode::real;
    EXPECT_EQ(1, g_device_opens);
    bool found = false;
    for (u64 t = before; t <= after && !found; ++t) found = sequence_of(unsigned(t)) == got;
    EXPECT_TRUE(found) << "mode " << int(mode) << ": no clock reading of the call gives the seed";
  }
}

// The seed is the device's first 8 bytes, of which srandom takes the low 32
// bits.
TEST(Seeding, SeedIsTheDevicesFirstEightBytes) {
  char path[] = "/tmp/zep_seed_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const unsigned char bytes[12] = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 1, 2, 3, 4};
  ASSERT_EQ(ssize_t(sizeof bytes), write(fd, bytes, sizeof bytes));
  close(fd);
  g_device = DeviceMode::file;
  g_device_file = path;
  zeptool_Randomize();
  const Sequence got = sequence_now();
  g_device = DeviceMode::real;
  unlink(path);
  EXPECT_TRUE(sequence_of(0x12345678u) == got);
}

}  // namespace
