// frameclock: framecount, the clock that moves the cameras, and frametick, the timer callback that
// advances it.
//
//   addtimer(frametick, 23863);   // +50 a second; each further registration adds its own rate
//   framecount = 0.0f;            // the scene script's reset; reads 0.0 until the next tick
//   float f = framecount;         // the main loop's read
//
// frametick runs on the timer thread (or the advancing thread on the virtual clock). Its addition
// is a compare-and-swap, so a reset stored by the main loop between its load and its store is never
// overwritten by the old value plus one.
#pragma once
#include <atomic>

extern std::atomic<float> framecount;

// Adds 1.0 to framecount.
void frametick();
