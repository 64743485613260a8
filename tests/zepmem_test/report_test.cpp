// SPDX-License-Identifier: MIT
// The report of zepmem_test: its exact format on a real run, the failure cells
// of deliberately broken tables, the pattern and its checksum, and the exit
// codes of the program itself.
#include "report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "capture.h"
#include "zepmem.h"
#include "zeptool.h"

namespace {
using zep::test::capture_report;
using zep::test::lines_of;

const char *const kRowNames[21] = {
    "memsearch8",     "memsearch16",    "memsearch32",     "memsearch64",     "memsearch8r",
    "memsearch16r",   "memsearch32r",   "memsearch64r",    "memsearch8ri",    "memsearch16ri",
    "memsearch32ri",  "memsearch64ri",  "bitmapsearch8",   "bitmapsearch16",  "bitmapsearch32",
    "bitmapsearch64", "bitmapsearch8r", "bitmapsearch16r", "bitmapsearch32r", "bitmapsearch64r",
    "ChkSum32"};
const unsigned kRowOptions[21] = {4, 4, 4, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 2, 1, 1, 1, 3};

const std::string kBlank = "|" + std::string(27, ' ');
// Cell shapes: '9' a digit, '_' a digit or blank, 'z' a size-text character,
// anything else itself.
const char kSearchCell[] = "|____9.9 zzzzz ____9.9 zzzzz";
const char kSumCell[] = "|____9.9 zzzzz              ";

bool has_shape(const std::string &s, const std::string &shape) {
  if (s.size() != shape.size()) return false;
  for (size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    const bool digit = c >= '0' && c <= '9';
    const bool ok = shape[k] == '9'   ? digit
                    : shape[k] == '_' ? digit || c == ' '
                    : shape[k] == 'z'
                        ? digit || std::string(" .KMGTP>").find(c) != std::string::npos
                        : c == shape[k];
    if (!ok) return false;
  }
  return true;
}

std::string header_line(unsigned runs) {
  return "Test environment: 32.0KB buffer, every test is performed " + std::to_string(runs) +
         " times with 10 iterations, seed is just half the buffer. Version " ZEP_VERSION_TEXT;
}

class Report : public testing::Test {
 protected:
  void TearDown() override {
    zepreport_clock = zeptool_GetuT;
    RunMode = 0;
  }
};

TEST_F(Report, RealRunFollowsTheFixedFormat) {
  int16_t failed = -1;
  const auto lines = lines_of(capture_report([&] { failed = Test1(); }));
  EXPECT_EQ(0, failed);
  ASSERT_EQ(24u, lines.size());
  EXPECT_EQ(header_line(12), lines[0]);
  EXPECT_EQ(std::string(19, ' ') +
                "+--------- Option0 ---------+--------- Option1 ---------"
                "+--------- Option2 ---------+--------- Option3 ---------+Best",
            lines[1]);
  EXPECT_EQ(
      "    Function name  |F    us   B/s S    us   B/s|F    us   B/s S    us   B/s"
      "|F    us   B/s S    us   B/s|F    us   B/s S    us   B/s| F S",
      lines[2]);
  for (int r = 0; r < 21; ++r) {
    const std::string &l = lines[3 + r];
    SCOPED_TRACE(l);
    ASSERT_GE(l.size(), 19u + 4 * 28);
    char name[18];
    snprintf(name, sizeof name, "%17s", kRowNames[r]);
    EXPECT_EQ(std::string(name) + " R", l.substr(0, 19));
    const bool sum = r == 20;
    for (unsigned c = 0; c < 4; ++c) {
      const std::string cell = l.substr(19 + 28 * c, 28);
      if (c >= kRowOptions[r])
        EXPECT_EQ(kBlank, cell);
      else
        EXPECT_TRUE(has_shape(cell, sum ? kSumCell : kSearchCell)) << "[" << cell << "]";
    }
    // Ten calls that find the planted value early can take less than the
    // clock's microsecond on a fast processor: no S time is then recorded,
    // and the S best prints as 255.
    const std::string best = l.substr(19 + 4 * 28);
    EXPECT_TRUE(sum ? has_shape(best, "| 9")
                    : has_shape(best, "| 9 9") || has_shape(best, "| 9 255"))
        << best;
  }
}

TEST_F(Report, MainPrintsTheVerdict) {
  char arg0[] = "zepmem_test";
  char *argv[] = {arg0, nullptr};
  int rc = -1;
  const auto lines = lines_of(capture_report([&] { rc = zepreport_Main(1, argv); }));
  EXPECT_EQ(0, rc);
  ASSERT_EQ(25u, lines.size());
  EXPECT_EQ("All tests passed.", lines.back());
}

TEST(Pattern, ChecksumIsTheSumOfTheIndependentlyBuiltSequence) {
  // One cycle: 1, 4..15, 18..255 (251 values); element 2048 is then 45.
  std::vector<u64> cycle{1};
  for (u64 v = 4; v <= 15; ++v) cycle.push_back(v);
  for (u64 v = 18; v <= 255; ++v) cycle.push_back(v);
  ASSERT_EQ(251u, cycle.size());
  ASSERT_EQ(45u, cycle[2048 % 251]);
  u32 want = 0;
  for (u32 k = 0; k < 4096; ++k) want += u32(k == 2048 ? 16 : cycle[k % 251]);

  alignas(16) static Byte buf[32768];
  EXPECT_EQ(want, zepreport_FillPattern(buf));
  const u64 *e = reinterpret_cast<const u64 *>(buf);
  unsigned planted = 0;
  for (u32 k = 0; k < 4096; ++k) {
    ASSERT_EQ(k == 2048 ? 16u : cycle[k % 251], e[k]) << k;
    planted += e[k] == 16;
  }
  EXPECT_EQ(1u, planted);
  for (unsigned i = 0; i < k_ChkSum32_NF; ++i) EXPECT_EQ(want, ChkSum32_f[i](buf, 8192, 0));
}

// Fake entries for the row runners.
uint8_t *always_first(const uint8_t *d, uint8_t, uint32_t) { return const_cast<uint8_t *>(d); }
uint8_t *never_found(const uint8_t *, uint8_t, uint32_t) { return nullptr; }
uint32_t sum_off_by_one(const void *d, uint32_t n, uint32_t s) {
  return ChkSum32_f[0](d, n, s) + 1;
}
u64 frozen_clock() { return 1000; }
u64 ticking_clock() {
  static u64 t = 0;
  return t += 7;
}

struct RowRun {
  int16_t ok;
  std::string line;
};

RowRun run_search_row(void *table, Word nf) {
  alignas(16) static Byte buf[32768];
  zepreport_FillPattern(buf);
  RowRun r{};
  r.line = capture_report([&] { r.ok = Test1_1(buf, 32768, 3, 17, "memsearch8", table, nf); });
  return r;
}

std::string cell(const std::string &line, unsigned c) { return line.substr(19 + 28 * c, 28); }

TEST_F(Report, FindingTheAbsentValueFailsTheRowInItsColumn) {
  zepreport_clock = ticking_clock;
  t_memsearch8 *table[4] = {memsearch8_f[0], always_first, memsearch8_f[2], memsearch8_f[3]};
  const RowRun r = run_search_row(table, 4);
  EXPECT_EQ(1, r.ok);
  EXPECT_TRUE(has_shape(cell(r.line, 0), kSearchCell)) << r.line;
  EXPECT_EQ("|    *** FAILED (F) ***     ", cell(r.line, 1));
  EXPECT_EQ(kBlank, cell(r.line, 2));
  EXPECT_EQ(kBlank, cell(r.line, 3));
  EXPECT_EQ("| 0 0\n", r.line.substr(19 + 4 * 28));
}

TEST_F(Report, MissingThePlantedValueFailsTheRow) {
  zepreport_clock = ticking_clock;
  t_memsearch8 *table[1] = {never_found};
  const RowRun r = run_search_row(table, 1);
  EXPECT_EQ(2, r.ok);
  EXPECT_EQ("|    *** FAILED (S) ***     ", cell(r.line, 0));
  for (unsigned c = 1; c < 4; ++c) EXPECT_EQ(kBlank, cell(r.line, c));
  // The F run did finish, so column 0 is the best F; no S time was ever taken.
  EXPECT_EQ("| 0 255\n", r.line.substr(19 + 4 * 28));
}

TEST_F(Report, NullEntryPrintsNotAvailable) {
  zepreport_clock = ticking_clock;
  t_memsearch8 *table[2] = {nullptr, memsearch8_f[0]};
  const RowRun r = run_search_row(table, 2);
  EXPECT_EQ(0, r.ok);
  EXPECT_EQ("|            N / A          ", cell(r.line, 0));
  EXPECT_TRUE(has_shape(cell(r.line, 1), kSearchCell)) << r.line;
  EXPECT_EQ("| 1 1\n", r.line.substr(19 + 4 * 28));
}

TEST_F(Report, NoTimeAboveZeroLeavesNoBest) {
  zepreport_clock = frozen_clock;
  const RowRun r = run_search_row(const_cast<t_memsearch8 **>(memsearch8_f), 4);
  EXPECT_EQ(0, r.ok);
  EXPECT_EQ("|    0.0     0     0.0     0", cell(r.line, 0));
  EXPECT_EQ("| X X\n", r.line.substr(19 + 4 * 28));
}

TEST_F(Report, TimesAndRatesFollowTheBestRun) {
  zepreport_clock = ticking_clock;  // every timed run takes 7 us for 10 calls
  t_memsearch8 *table[1] = {memsearch8_f[0]};
  const RowRun r = run_search_row(table, 1);
  // F: 32768 x 10 x 1e6 / 7 B/s; S: the planted byte sits at offset 16384.
  char want[64];
  snprintf(want, sizeof want, "|    0.7 %5s", zeptool_GetSizeS64(32768ull * 10 * 1000000 / 7));
  std::string w = want;
  snprintf(want, sizeof want, "     0.7 %5s", zeptool_GetSizeS64(16384ull * 10 * 1000000 / 7));
  EXPECT_EQ(w + want, cell(r.line, 0));
}

// Durations per timed run, in the order the three runs of one option take
// them (F, S, F, S, F, S): neither the first, the last nor the slowest run of
// a kind is its fastest one.
u64 g_scripted_calls = 0;
u64 scripted_clock() {
  static const u64 durations[6] = {8, 4, 3, 2, 6, 9};
  static u64 now = 0;
  const u64 k = g_scripted_calls++;
  now += k % 2 == 0 ? 1 : durations[k / 2 % 6];
  return now;
}

TEST_F(Report, PrintedTimesAreTheFastestRuns) {
  g_scripted_calls = 0;
  zepreport_clock = scripted_clock;
  t_memsearch8 *table[1] = {memsearch8_f[0]};
  const RowRun r = run_search_row(table, 1);
  EXPECT_EQ("|    0.3", cell(r.line, 0).substr(0, 8)) << r.line;
  EXPECT_EQ("     0.2", cell(r.line, 0).substr(14, 8)) << r.line;
}

// Every run takes the same time: the best stays with the lower index.
TEST_F(Report, EqualTimesLeaveTheLowerIndexBest) {
  zepreport_clock = ticking_clock;
  t_memsearch8 *table[2] = {memsearch8_f[0], memsearch8_f[3]};
  const RowRun r = run_search_row(table, 2);
  EXPECT_EQ(0, r.ok);
  EXPECT_EQ("| 0 0\n", r.line.substr(19 + 4 * 28));
}

// The element size 0 belongs to the checksum row: a search run asked for it
// finds nothing instead of dividing by it.
TEST_F(Report, SearchRunWithoutAnElementSizeFindsNothing) {
  zepreport_clock = ticking_clock;
  alignas(16) static Byte buf[32768];
  zepreport_FillPattern(buf);
  t_memsearch8 *table[1] = {memsearch8_f[0]};
  u_zepmemFuncs *tb = reinterpret_cast<u_zepmemFuncs *>(table);
  for (Word iSz : {0, 16, 32, 112}) {
    u32 t = 99;
    EXPECT_EQ(-1, Test1_1a(&t, tb, buf, 32768, 10, 0, iSz, 16, 17)) << iSz;
    EXPECT_EQ(0u, t) << iSz;
  }
  int16_t ok = -1;
  capture_report([&] { ok = Test1_1(buf, 32768, 3, 16, "memsearch0", tb, 1); });
  EXPECT_EQ(2, ok);
}

TEST_F(Report, ChecksumMismatchShowsBothNumbers) {
  zepreport_clock = ticking_clock;
  alignas(16) static Byte buf[32768];
  const u32 sum = zepreport_FillPattern(buf);
  t_ChkSum32 *table[3] = {ChkSum32_f[0], sum_off_by_one, ChkSum32_f[2]};
  int16_t ok = -1;
  const std::string line =
      capture_report([&] { ok = Test1_2(buf, 32768, 3, 0, "ChkSum32", table, 3, sum); });
  EXPECT_EQ(1, ok);
  EXPECT_TRUE(has_shape(cell(line, 0), kSumCell)) << line;
  char want[40];
  snprintf(want, sizeof want, "| FAIL: %08x vs %08x", sum + 1, sum);
  EXPECT_EQ(want, cell(line, 1));
  EXPECT_EQ(kBlank, cell(line, 2));
  EXPECT_EQ("| 0\n", line.substr(19 + 4 * 28));
}

// Checksum entries that count their calls: one always gives the same sum,
// the other a new one on each call.
u32 g_sum_calls = 0;
u32 same_sum(const void *, u32, u32) {
  ++g_sum_calls;
  return 0x1234;
}
u32 new_sum_each_call(const void *, u32, u32) { return 0x1000 + ++g_sum_calls; }

// A timed checksum run holds at most 20 results: asked for more calls it
// makes 20; calls that disagree give 0, also when only the last differs.
TEST_F(Report, ChecksumRunMakesAtMostTwentyCallsAndRejectsDisagreement) {
  zepreport_clock = ticking_clock;
  alignas(16) static Byte buf[32768];
  t_ChkSum32 *table[2] = {same_sum, new_sum_each_call};
  u_zepmemFuncs *tb = reinterpret_cast<u_zepmemFuncs *>(table);
  const struct {
    Byte asked, option;
    u32 calls, result;
  } cases[] = {{10, 0, 10, 0x1234}, {20, 0, 20, 0x1234}, {21, 0, 20, 0x1234}, {255, 0, 20, 0x1234},
               {0, 0, 0, 0},        {1, 1, 1, 0x1001},   {2, 1, 2, 0},        {50, 1, 20, 0}};
  for (const auto &c : cases) {
    g_sum_calls = 0;
    u32 t = 99;
    EXPECT_EQ(c.result, Test1_2a(&t, tb, buf, 32768, c.asked, c.option))
        << int(c.asked) << " calls of option " << int(c.option);
    EXPECT_EQ(c.calls, g_sum_calls) << int(c.asked) << " calls of option " << int(c.option);
  }
}

#ifdef ZEPMEM_TEST_PROGRAM
struct ProgramRun {
  int exit_code;
  std::string out;
};

ProgramRun run_program(const std::string &args) {
  const std::string cmd = std::string(ZEPMEM_TEST_PROGRAM) + " " + args;
  FILE *p = popen(cmd.c_str(), "r");
  ProgramRun r{-1, {}};
  if (p == nullptr) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A report that cannot be written, to a full device or a closed output, is
// a failure of its own, said on standard error.
TEST(Program, UnwrittenReportIsAFailure) {
  for (const char *redirect : {" 2>&1 >/dev/full", " 2>&1 >&-"}) {
    const ProgramRun r = run_program(redirect);
    EXPECT_EQ(3, r.exit_code) << redirect;
    EXPECT_EQ(0u, r.out.rfind("zepmem_test: cannot write the report: ", 0)) << r.out;
  }
}

// Runs the program with standard output a pipe whose reader closes it at
// once, or after the first line (`zepmem_test | head -1`; line-buffered
// through stdbuf, since the whole report fits one pipe buffer), and with
// SIGPIPE at its default as a shell leaves it. Returns the exit code (-1
// for a signal) and standard error.
ProgramRun run_into_closed_pipe(bool after_first_line) {
  ProgramRun r{-1, {}};
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  if (!after_first_line) close(out[0]);
  // stdbuf works by preloading a library, which an ASan build must be told
  // to accept.
  const char *asan = getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (after_first_line) close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    if (after_first_line)
      execlp("stdbuf", "stdbuf", "-oL", ZEPMEM_TEST_PROGRAM, static_cast<char *>(nullptr));
    else
      execl(ZEPMEM_TEST_PROGRAM, ZEPMEM_TEST_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (after_first_line) {
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
    }
    close(out[0]);
  }
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
  close(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Program, ReaderGoneIsExitThreeNotASignal) {
  for (bool after_first_line : {false, true}) {
    const ProgramRun r = run_into_closed_pipe(after_first_line);
    EXPECT_EQ(3, r.exit_code) << after_first_line;
    EXPECT_EQ("zepmem_test: cannot write the report: Broken pipe\n", r.out) << after_first_line;
  }
}

TEST(Program, RunCountFollowsOnlyTheFirstArgument) {
  const struct {
    const char *args;
    unsigned runs;
  } cases[] = {{"", 12}, {"-x", 50}, {"a -x", 12}, {"-xx", 12}};
  for (const auto &c : cases) {
    const ProgramRun r = run_program(c.args);
    EXPECT_EQ(0, r.exit_code) << c.args;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(25u, lines.size()) << r.out;
    EXPECT_EQ(header_line(c.runs), lines[0]);
    EXPECT_EQ("All tests passed.", lines[24]);
  }
}
#endif

}  // namespace
