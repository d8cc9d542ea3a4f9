// keys: keypending over the emulated keyboard, and nextrandom.
#include "demo/keys.h"

#include "host/keyboard.h"

namespace {
uint32_t randomstate = 1;
}

bool keypending() { return pckeypending(); }

int32_t nextrandom() {
  // Unsigned arithmetic wraps modulo 2^32 as the generator wants.
  randomstate = randomstate * 1103515245u + 12345u;
  return static_cast<int32_t>((randomstate >> 16) & 0x7FFF);
}

void resetrandom() { randomstate = 1; }
