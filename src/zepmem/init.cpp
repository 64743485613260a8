// SPDX-License-Identifier: MIT
// init.cpp: zepmem_init. The slots start at their selectors by static
// initialisation, so there is nothing to set up; the call exists for callers
// that expect an initialiser.
#include "zepmem.h"

extern "C" int zepmem_init(void) { return 0; }
