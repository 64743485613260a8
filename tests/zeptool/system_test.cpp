// SPDX-License-Identifier: MIT
// The program-name area, directory paths, processor and memory figures and
// seeding.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/guarded.h"
#include "zeptool.h"

namespace {
using zep::test::GuardedPages;

// Argument strings live as long as the process: the library keeps pointing
// into the last area it was given.
GuardedPages &argument_pages() {
  static GuardedPages pages;
  return pages;
}

// Lays the strings out one after another so that the last terminator is the
// last byte before the trailing guard page.
char *lay_out(const char *const *strings, int n, char **argv) {
  size_t total = 0;
  for (int i = 0; i < n; ++i) total += strlen(strings[i]) + 1;
  char *p = argument_pages().ending_at_guard<char>(total);
  for (int i = 0; i < n; ++i) {
    argv[i] = p;
    p = stpcpy(p, strings[i]) + 1;
  }
  return argv[0];
}

TEST(ProgName, ContiguousArgumentArea) {
  const char *strings[] = {"prog", "arg1", "longer-argument"};
  char *argv[3];
  char *area = lay_out(strings, 3, argv);
  const int len = 4 + 1 + 4 + 1 + 15;
  EXPECT_EQ(len, zeptool_PrepareProgName(3, argv));
  EXPECT_EQ(area + len, argv[1]);
  EXPECT_EQ(area + len, argv[2]);
  EXPECT_STREQ("", argv[1]);

  EXPECT_EQ(len, zeptool_SetProgName("name"));
  EXPECT_STREQ("name", area);
  for (int i = 4; i <= len; ++i) ASSERT_EQ(0, area[i]) << i;

  // A name longer than the area is cut; the last terminator stays.
  const std::string long_name(100, 'n');
  EXPECT_EQ(len, zeptool_SetProgName(long_name.c_str()));
  EXPECT_EQ(long_name.substr(0, len), std::string(area, len));
  EXPECT_EQ(0, area[len]);

  // A name taken from the area itself.
  EXPECT_EQ(len, zeptool_SetProgName(area + 3));
  EXPECT_EQ(long_name.substr(0, len - 3), std::string(area));
  EXPECT_EQ(len, zeptool_SetProgName(""));
  for (int i = 0; i <= len; ++i) ASSERT_EQ(0, area[i]) << i;
}

// Strings that do not lie directly behind the previous terminator are not
// part of the area and are never written.
TEST(ProgName, NonContiguousArgumentsStayUntouched) {
  const char *strings[] = {"prog", "a1"};
  char *argv[4];
  char *area = lay_out(strings, 2, argv);
  char elsewhere[] = "elsewhere";
  char after_gap[] = "x";
  argv[2] = elsewhere;
  argv[3] = after_gap;
  EXPECT_EQ(7, zeptool_PrepareProgName(4, argv));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(area + 7, argv[i]) << i;
  EXPECT_EQ(7, zeptool_SetProgName("a-much-longer-program-name"));
  EXPECT_EQ(std::string("a-much-"), std::string(area, 7));
  EXPECT_EQ(0, area[7]);
  EXPECT_STREQ("elsewhere", elsewhere);
  EXPECT_STREQ("x", after_gap);
}

TEST(ProgName, RefusedArgumentsChangeNothing) {
  const char *strings[] = {"first"};
  char *argv[1];
  char *area = lay_out(strings, 1, argv);
  ASSERT_EQ(5, zeptool_PrepareProgName(1, argv));
  char other[] = "other";
  char *other_argv[] = {other};
  EXPECT_EQ(0, zeptool_PrepareProgName(0, other_argv));
  EXPECT_EQ(-1, zeptool_PrepareProgName(-1, other_argv));
  EXPECT_EQ(-1, zeptool_PrepareProgName(1, nullptr));
  char *null_argv[] = {nullptr};
  EXPECT_EQ(-1, zeptool_PrepareProgName(1, null_argv));
  EXPECT_EQ(other, other_argv[0]);
  EXPECT_EQ(5, zeptool_SetProgName("again"));
  EXPECT_STREQ("again", area);
  EXPECT_STREQ("other", other);
  EXPECT_EQ(0, zeptool_SetProgName(nullptr));
  EXPECT_STREQ("again", area);
}

// ---- a program-name area of 70000 bytes, as the system shows it
// A copy of this program started with the environment variable below runs
// only progname_probe, from .init_array (which glibc calls with the real
// argc and argv), and never reaches the tests: exit 42 when every check
// held, 43 (with the reason on standard error) otherwise.
constexpr const char *k_probe_variable = "ZEP_TEST_PROGNAME_PROBE";
constexpr int k_probe_held = 42, k_probe_failed = 43;

std::string read_cmdline() {
  std::string all;
  if (FILE *f = fopen("/proc/self/cmdline", "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    fclose(f);
  }
  return all;
}

void progname_probe(int argc, char **argv, char **) {
  if (!getenv(k_probe_variable)) return;
  auto fail = [](const char *why) {
    fprintf(stderr, "progname probe: %s\n", why);
    _exit(k_probe_failed);
  };
  const std::string before = read_cmdline();
  const int len = zeptool_PrepareProgName(argc, argv);
  const Word given = zeptool_SetProgName("worker");
  const std::string after = read_cmdline();
  if (after != "worker" + std::string(before.size() - 6, '\0')) fail("old arguments still shown");
  if (size_t(len) + 1 != before.size()) fail("area length not at full width");
  if (given != 0xFFFF) fail("SetProgName does not give its largest count, 65535");
  _exit(k_probe_held);
}

__attribute__((section(".init_array"), used)) void (*k_run_probe)(int, char **,
                                                                  char **) = progname_probe;

TEST(ProgName, WholeLargeAreaIsCleared) {
  std::vector<std::string> args = {"zep-probe"};
  for (int i = 0; i < 69; ++i) args.push_back(std::string(999, 'p'));  // 69000 bytes with NULs
  args.push_back("secret=" + std::string(990, 's'));
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string variable = std::string(k_probe_variable) + "=1";
  char *envp[] = {const_cast<char *>(variable.c_str()), nullptr};
  // The program's own path rather than /proc/self/exe, which under valgrind
  // names valgrind's tool.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execve(self, argv.data(), envp);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(k_probe_held, WEXITSTATUS(status));
}

class EnforceDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zep_dir_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(0, system(command.c_str()));
  }
  bool is_dir(const std::string &relative) const {
    struct stat st;
    return stat((root_ + "/" + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // Runs zeptool_EnforceDir on root/relative; stores what it wrote to
  // standard error and checks that the path comes back unchanged.
  int enforce(const std::string &relative, std::string *messages = nullptr) {
    std::string path = root_ + "/" + relative;
    const std::string original = path;
    ::testing::internal::CaptureStderr();
    const int result = zeptool_EnforceDir(path.data());
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (messages) *messages = err;
    EXPECT_EQ(original, path);
    return result;
  }
  std::string root_;
};

TEST_F(EnforceDir, CreatesEveryLevel) {
  EXPECT_EQ(0, enforce("a/b/c/"));
  EXPECT_TRUE(is_dir("a") && is_dir("a/b") && is_dir("a/b/c"));
  EXPECT_EQ(0, enforce("x/y"));  // the last part without a separator as well
  EXPECT_TRUE(is_dir("x/y"));
  EXPECT_EQ(0, enforce("a/b/c"));  // all there already
  EXPECT_EQ(0, enforce("p//q"));
  EXPECT_TRUE(is_dir("p/q"));
  EXPECT_EQ(0, enforce("w\\v"));  // backslashes separate once no "/" is left
  EXPECT_TRUE(is_dir("w") && is_dir("w\\v"));
}

TEST_F(EnforceDir, ReportsEntriesThatCannotBeDirectories) {
  FILE *f = fopen((root_ + "/file").c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  std::string err;
  EXPECT_EQ(1, enforce("file/sub/", &err));
  EXPECT_EQ("Can't create dir " + root_ + "/file (" + strerror(ENOTDIR) + ")\n", err);
  EXPECT_EQ(1, enforce("file", &err));
  EXPECT_EQ("Can't create dir " + root_ + "/file (" + strerror(ENOTDIR) + ")\n", err);
  EXPECT_FALSE(is_dir("file/sub"));
  // Directories made before the failure stay.
  EXPECT_EQ(1, enforce("new/../file/sub", &err));
  EXPECT_EQ("Can't create dir " + root_ + "/new/../file (" + strerror(ENOTDIR) + ")\n", err);
  EXPECT_TRUE(is_dir("new"));

  // stat finds nothing behind a dangling link, but mkdir cannot create it.
  ASSERT_EQ(0, enforce("made"));
  ASSERT_EQ(0, symlink((root_ + "/nowhere").c_str(), (root_ + "/made/link").c_str()));
  EXPECT_EQ(1, enforce("made/link/x", &err));
  EXPECT_EQ("Failed to create dir " + root_ + "/made/link (" + strerror(EEXIST) + ")\n", err);
  EXPECT_FALSE(is_dir("made/link"));
}

// stat fails for another reason than a missing entry: a component longer
// than any name the file system allows is reported, never given to mkdir.
TEST_F(EnforceDir, ReportsPathsThatStatRefuses) {
  const std::string name(300, 'n');
  std::string err;
  for (const std::string &relative : {name, name + "/below/", "ok/" + name + "/x"}) {
    EXPECT_EQ(1, enforce(relative, &err)) << relative;
    const std::string failing = relative.substr(0, relative.find(name) + name.size());
    EXPECT_EQ("Can't create dir " + root_ + "/" + failing + " (" + strerror(ENAMETOOLONG) + ")\n",
              err);
  }
  EXPECT_TRUE(is_dir("ok"));
}

// Processes creating the same new path at once: whoever loses a mkdir race
// finds the directory made by another and carries on.
TEST_F(EnforceDir, ConcurrentCreatorsAllSucceed) {
  constexpr int k_processes = 8, k_rounds = 50;
  int failed = 0;
  for (int round = 0; round < k_rounds; ++round) {
    const std::string relative = "r" + std::to_string(round) + "/1/2/3/4/5/6/7";
    std::string path = root_ + "/" + relative;
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    pid_t pids[k_processes];
    for (pid_t &pid : pids) {
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(gate[1]);
        char go;
        const bool opened = read(gate[0], &go, 1) == 0;  // all start when it closes
        _exit(opened ? zeptool_EnforceDir(path.data()) : 2);
      }
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    EXPECT_TRUE(is_dir(relative)) << relative;
  }
  EXPECT_EQ(0, failed) << "of " << k_processes * k_rounds << " calls";
}

TEST(EnforceDirArguments, NullOrEmpty) {
  char empty[] = "";
  EXPECT_EQ(-1, zeptool_EnforceDir(nullptr));
  EXPECT_EQ(-1, zeptool_EnforceDir(empty));
}

TEST(SystemFigures, AgreeWithTheSystem) {
  EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), zeptool_GetAvailCPUs());
  EXPECT_GE(zeptool_GetAvailCPUs(), 1);
  struct sysinfo si;
  ASSERT_EQ(0, sysinfo(&si));
  const u64 total = zeptool_GetSysRAM();
  EXPECT_EQ(u64(si.mem_unit) * si.totalram / 4096, total);
  const u64 sysconf_total = u64(sysconf(_SC_PHYS_PAGES)) * u64(sysconf(_SC_PAGESIZE)) / 4096;
  EXPECT_EQ(sysconf_total, total);
  const u64 avail = zeptool_GetAvailRAM();
  EXPECT_GT(avail, 0u);
  EXPECT_LE(avail, total + u64(si.mem_unit) * si.totalswap / 4096);
}

TEST(Seeding, TwoSeedsGiveTwoSequences) {
  zeptool_Randomize();
  const long first[3] = {random(), random(), random()};
  zeptool_Randomize();
  const long second[3] = {random(), random(), random()};
  EXPECT_NE(0, memcmp(first, second, sizeof first));
}

}  // namespace
