// renderscript: the scene passes of the render run (demo/scenepass.h) at W x H (demo/renderset.h),
// and the steps of show time they follow.
//
//   renderstart(w, h);         // after start-up; renderstop() at shutdown
//   renderscenebegin(scene);   // at the start of each scene, after renderprepare
//
// What differs from the exact passes: distances in design pixels are scaled to the frame (a design
// pixel is H/240 wide and H/200 high, as 320 x 200 seen at 4:3): the smear's jitter by H/240 and
// its row neighbours by H/200; the sliding overlays' offsets by W/320, so that they slide in from
// the frame's own edges. Several of a scene's design passes run as one pass over the frame (the
// smear with its add, the cross-fade into the smear, the flow with its cross-fade and add). What
// advanced once per presented frame follows show time in steps of 1/70 s instead: the smear's
// jitter draws a new random number per step begun, scene 2's trails are darkened once per step,
// the flow's phase moves 5 per step in fractions. At 70 frames a second that is the exact frames'
// own pace. Scene 4 presents without waiting for the retrace: the presentation keeps to the
// display's own refresh.
#pragma once
#include <cstdint>

#include "demo/passrecord.h"

// From start-up's end on, frames are width x height with square pixels, presented as they are:
// xres and yres set to that size, the 3D projection widened with the frame, the textures, glows and
// lens images of the size's power of two, the render set begun (demo/renderset.h). renderstop goes
// back to the design's 320 x 200 and its lens images, and releases the set.
// With aa from 2 to 4 the 3D frames are drawn at aa x width by aa x height into a buffer of their
// own (taken here, kept to renderstop) and box-filtered into the frame (fx/supersample.h); where
// a scene draws over its last frame, that frame is spread over the buffer first, so what no face
// covers keeps its value exactly. scenebyscene: the set's pictures drawn as the show reaches their
// scenes, where it is not made yet.
void renderstart(int32_t width, int32_t height, int32_t aa = 1, bool scenebyscene = false);
void renderstop();

// The scene's steps of show time start again.
void renderscenebegin(int32_t scene);
// Before the next scene's set replaces this one's.
void renderleavescene();

// Draws a scene pass at the render size.
void renderpass(const scenerun& run, const scenepass& pass);

// The render run's side of jitter, trailsteps and flowphase (demo/scenepass.h).
int32_t renderjitter(int32_t modulus);
int64_t rendertrailsteps();
uint32_t renderflowphase();

// Show time in steps of 1/70 s, from the clock.
double rendersteps();
// Design distances in frame pixels for a frame of that height or width: horizontal, vertical and
// sliding offsets, rounded.
int32_t renderacross(int32_t designpixels, int32_t height);
int32_t renderdown(int32_t designpixels, int32_t height);
int32_t renderslide(int32_t designoffset, int32_t width);
