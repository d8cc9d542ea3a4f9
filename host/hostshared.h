// hostshared: the part of the host that the desktop (SDL) and the web page's build have in common,
// and the seam between it and each build's own side.
//
// The host's headers have two implementations, one per build, each compiled alone:
//   host/host.h, host/keyboard.h   host/host.cpp (SDL window)   or host/hostweb.cpp (the page)
//   host/hostaudio.h               host/hostaudio.cpp (SDL)     or host/hostwebaudio.cpp (silent)
// host/hostshared.cpp, in both builds, holds what the two sides would otherwise repeat: the
// present count and hook, the skipped pictures of a fast-forward, the key test and its reset, and
// the clock's sound frames (hostaudioframeat). It calls back into the side built with it through
// the functions below, which each side defines. CMakeLists.txt leaves the web files out of the
// desktop build; cmake/web.cmake leaves the SDL ones out of the page's.
#pragma once
#include <atomic>
#include <cstdint>

#include "host/host.h"

struct hostsharedstate {
  hostpresenthook hook = nullptr;
  uint64_t presents = 0;
  bool presentedsincekeytest = true;
  uint64_t skipbefore = 0;           // fast-forward: presents landing before this tick skip the picture
  std::atomic<bool> keypressed{false};  // also set from signal handlers
};
extern hostsharedstate hostshared;

// Each side's: the presentation slots (the slot a tick lies in, the first tick of a slot).
uint64_t hostslotat(uint64_t ticks);
uint64_t hostslotstart(uint64_t slot);
// Each side's: takes the pending window or page events, marking hostshared.keypressed on a key.
void hostpumpkeys();
// Each side's part of hostreset.
void hostresetside();
