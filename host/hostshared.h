// hostshared: the part of the host that the desktop (SDL) and the web page's build have in common,
// and the seam between it and each build's own side.
//
// The host's headers have two implementations, one per build, each compiled alone:
//   host/host.h, host/keyboard.h   host/host.cpp (SDL window)   or host/hostweb.cpp (the page)
//   host/hostaudio.h               host/hostaudio.cpp (SDL)     or host/hostwebaudio.cpp (silent)
// host/hostshared.cpp, in both builds, holds what the two sides would otherwise repeat: the
// present count and hook, the skipped pictures of a fast-forward, the key test and its reset, and
// the clock's sound frames (hostaudioframeat). Its public part is declared here (host/host.h
// includes it); hostidleslot is each side's own. It calls back into the side built with it through
// the functions below, which each side defines. CMakeLists.txt leaves the web files out of the
// desktop build; cmake/web.cmake leaves the SDL ones out of the page's.
#pragma once
#include <atomic>
#include <cstdint>

// Called on every present (and every idle refresh slot, see keyboard.h) with the picture shown.
// The pixels are valid during the call only; rgb is nullptr for a picture that was skipped (see
// hostskipbefore). nullptr removes the hook.
using hostpresenthook = void (*)(const uint32_t* rgb, int32_t width, int32_t height, uint64_t slot);
void hostonpresent(hostpresenthook hook);

// Number of presents since the process started (or since pcreset).
uint64_t hostpresentcount();

// Idle refresh slot: waits (real clock) or advances (virtual clock) to the next refresh slot and
// hands the unchanged picture to the present hook. The key test calls it when the frame loop came
// round without presenting.
void hostidleslot();
void hostreset();

// A long piece of work before the show (the render set's pictures being drawn): done of total
// steps, what names it ("the pictures for 1280x720"); done == total when it is over. Each side's
// own: the desktop shows nothing here (the caller writes its own line); the page shows it on its
// bar and lets the browser paint.
void hostprogress(const char* what, int32_t done, int32_t total);

// Fast-forward on the virtual clock: every present (and idle slot) that lands before tick `until`
// skips its picture: the video layer leaves display memory as it was, the display is not read, and
// the present hook gets nullptr. 0 (the default, and after hostreset) skips nothing; the real clock
// never skips.
void hostskipbefore(uint64_t until);
// False when the next present (or idle slot) would skip its picture: it would land, at the start of
// the next refresh slot, before the hostskipbefore tick. Drawing for that present may be left out.
bool hostpicturewanted();

// The seam. What follows is for the two sides only.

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
