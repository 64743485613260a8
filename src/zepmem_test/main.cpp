// SPDX-License-Identifier: MIT
// zepmem_test: checks and times every search and checksum implementation of
// zepmem from their tables and prints a fixed-width report.
#include "report.h"

int main(int argc, char **argv) { return zepreport_Main(argc, argv); }
