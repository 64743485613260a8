// SPDX-License-Identifier: MIT
// capture.h: runs a piece of the program with its report going to a string.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "report.h"

namespace zep::test {

template <typename F>
std::string capture_report(F &&f) {
  char *data = nullptr;
  size_t size = 0;
  FILE *mem = open_memstream(&data, &size);
  zepreport_out = mem;
  f();
  zepreport_out = nullptr;
  fclose(mem);
  std::string s(data, size);
  free(data);
  return s;
}

inline std::vector<std::string> lines_of(const std::string &s) {
  std::vector<std::string> v;
  size_t from = 0;
  for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1)
    v.push_back(s.substr(from, nl - from));
  if (from < s.size()) v.push_back(s.substr(from));
  return v;
}

}  // namespace zep::test
