// SPDX-License-Identifier: MIT
// report.h: the verification and benchmark runs of zepmem_test. The row
// runners take any table, print through zepreport_out and read time through
// zepreport_clock, so tests can hand them tables and clocks of their own.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "zepmem.h"

extern "C" {

extern Byte RunMode;                  // 1 when the first argument is "-x"
extern FILE *zepreport_out;           // where the report goes; standard output when null
extern u64 (*zepreport_clock)(void);  // microsecond clock; zeptool_GetuT by default

// Fills the 32 KiB test buffer (4096 u64 elements) with the pattern and the
// planted value 16 at element 2048; returns the expected checksum.
u32 zepreport_FillPattern(Byte *buf);

// Builds the buffer, prints the header and the 21 rows; returns the number of
// failed rows, or -32 when the buffer cannot be allocated.
int16_t Test1(void);
// One search row; returns 0 (passed), 1 (an F run found something) or 2 (an
// S run found nothing).
int16_t Test1_1(Byte *buf, u32 bSz, Word nt, Word iSz, const char *name, void *table, Word nf);
// One timed run of ni calls of option i; returns the element index of the last
// result, or -1 when it found nothing.
int16_t Test1_1a(u32 *time, u_zepmemFuncs *table, Byte *buf, u32 bSz, Byte ni, Byte i, Word iSz,
                 int x, int y);
// The checksum row; returns 0 (passed) or 1 (a result differed from ChkSum).
int16_t Test1_2(Byte *buf, u32 bSz, Word nt, Word iSz, const char *name, void *table, Word nf,
                u32 ChkSum);
// One timed checksum run; returns the checksum, or 0 when the calls disagree.
u32 Test1_2a(u32 *time, u_zepmemFuncs *table, Byte *buf, u32 bSz, Byte ni, Byte i);

// The whole program: reads the command line, runs Test1, prints the verdict
// and returns the exit code (0 passed, 1 failed rows, 2 no memory, 3 the
// report could not be written completely).
int zepreport_Main(int argc, char **argv);
}
