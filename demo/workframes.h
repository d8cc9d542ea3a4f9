// workframes: copies of scene 2's working frame, kept every few frames by a run that drew them, so
// that a later run's fast-forward starts the chain of that frame from the nearest copy instead of
// from scene 1's last frame (scene 2 draws over its previous frame: demo/scenepass.h).
//
//   workframeskeep(true);                        // a watching process keeps them (off by default)
//   ... after each frame of scene 2: workframeafter(2, frames) (demo/script.cpp) ...
//
// The runs are the same every time on the virtual clock, so frame k of scene 2 leaves the same
// working frame in every run at one render size: a copy stands in for the k frames before it.
// Copies are kept every workframespacing(size) frames: every 7 at 320 x 200, and so far apart at
// larger sizes that all of them together stay within 512 MiB. A change of render size drops them.
#pragma once
#include <cstdint>

void workframeskeep(bool keep);
int32_t workframespacing(int32_t width, int32_t height);
// After frame `frames` (counted from 1) of a scene: a drawn frame of scene 2 is kept when due;
// a skipped one whose copy is kept has its log replaced by the copy.
void workframeafter(int32_t scene, uint32_t frames);
// Copies kept (for tests and the bench).
int32_t workframeskept();
