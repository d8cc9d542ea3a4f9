// demoreset: puts the process back as it was before an in-process run of the demo, whichever
// way the run ended (a finished show, a designed fatal exit caught through the exit hook).
#pragma once
#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/script.h"
#include "engine/store.h"
#include "music/music.h"
#include "host/host.h"
#include "pc/timer.h"
#include "video/video.h"
#include "video/vmode.h"

// The engine store emptied, the demo's own state as a run starts, and the video mode variables
// at their values before vmode.cfg is read.
inline void startdemorun() {
  resetstore3d();
  resetdemo();
  resetvmode();
}

// Closes the display, frees the buffers and the engine store, and stops and frees a module an
// early end left playing, with its frame clock registrations.
inline void cleardemorun() {
  hostonpresent(nullptr);
  closevideo();
  freeassets();
  resetstore3d();
  dropplaying();
  pctimerreset();
  musicerror = 0;
  framecount = 0.0f;
}
