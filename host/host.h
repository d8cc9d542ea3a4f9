// host: the emulated display in an SDL2 window (or offscreen), presentation pacing and the keyboard.
//
// hostopen(options) opens the window; without it, or when no window can be opened, or when asked,
// the display is offscreen: everything works, nothing is shown (tests, bench, capture).
// The window shows the emulated display scaled by a whole factor with nearest-neighbour pixels,
// stretched to the 4:3 picture of a CRT unless noaspect (320 x 200 shows as 4:3), as large as fits
// the desktop unless scale is given. F11 or Alt+Enter toggles full screen.
//
// hostpresent() (the end of showframe) shows the display's current picture. Pacing: on the real
// clock it first waits for the next 1/fpslimit s boundary (default 70, the emulated refresh; 0 =
// no wait); on the virtual clock it advances time to the start of the next refresh slot. Either way
// the picture then belongs to that slot, and the present hook (if set) receives it as 0x00RRGGBB
// pixels with its size and slot. Must be called on the main thread (SDL events are pumped here).
#pragma once
#include <cstdint>

#include "host/hostshared.h"

struct hostoptions {
  bool fullscreen = false;
  int32_t scale = 0;       // whole factor; 0 = as large as fits the desktop
  bool noaspect = false;   // square pixels instead of the 4:3 CRT picture
  int32_t fpslimit = 70;   // presents per second on the real clock; 0 = no limit
  bool offscreen = false;  // never open a window
  // The render mode: frames of this size come through hostpresentframe, shown with square pixels,
  // as large as fits; 0 x 0 = the emulated display. Paced, on the real clock, to the display's own
  // refresh (unless displayrate is false: then to fpslimit); on the virtual clock the slots are
  // 1/slotrate s long (0: the emulated display's 70 a second).
  int32_t framewidth = 0;
  int32_t frameheight = 0;
  bool displayrate = true;
  int32_t slotrate = 0;
  // The watching mode (host/hostwatch.h): presents hand their pictures to the hook and show
  // nothing; the keys and the mouse become its commands instead of the key press.
  bool watch = false;
};

// Returns true when a window opened, false when the display is offscreen (with a one-line note on
// standard error when a window was wanted but could not be opened).
bool hostopen(const hostoptions& options);
void hostclose();
// True when a key can come: from the window, or as a line on the terminal of an offscreen run
// that wanted a window (standard input is a terminal). Signals count as the key either way.
bool hostkeyscancome();

void hostpresent();

// The render mode's present: shows a width x height frame of 0x00RRGGBB pixels as it is, paced as
// hostpresent, handed to the present hook. The frame is not copied: the idle slots that follow
// until the next present show it again from the caller's buffer, so the caller keeps that buffer
// unchanged and alive until its next present, or calls hostkeepframe first.
void hostpresentframe(const uint32_t* rgb, int32_t width, int32_t height);
// Takes a copy of the last presented frame, for a caller about to change or free its buffer while
// idle slots may still show it. Nothing to do when no frame was presented or it is copied already.
void hostkeepframe();

// The size of the screen the window is on (or the first screen's when none is open); false when
// there is no desktop to ask.
bool hostscreensize(int32_t& width, int32_t& height);

// The present hook, the present count, the idle slot and the fast-forward's skipped pictures
// are in host/hostshared.h (included here).
