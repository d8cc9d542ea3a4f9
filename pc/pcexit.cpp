// pcexit: process exit with a hook for tests.
#include "pc/pcexit.h"

#include <cstdio>
#include <cstdlib>

static pcexithook exithook = nullptr;

void setpcexithook(pcexithook hook) { exithook = hook; }

void pcexit(int status) {
  std::fflush(stdout);
  if (exithook) {
    exithook(status);
  }
  std::exit(status);
}

void pcexitthrow(int status) { throw pcexitcall{status}; }
