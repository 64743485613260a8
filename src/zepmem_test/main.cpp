// SPDX-License-Identifier: MIT
// zepmem_test: checks and times every search and checksum implementation of
// zepmem from their tables and prints a fixed-width report.
#include <signal.h>

#include "report.h"

int main(int argc, char **argv) {
  // A reader that goes away (`zepmem_test | head -1`) makes the report's
  // writes fail with EPIPE, reported as exit 3, rather than end the program
  // by a signal.
  signal(SIGPIPE, SIG_IGN);
  return zepreport_Main(argc, argv);
}
