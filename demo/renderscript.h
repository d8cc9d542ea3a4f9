// renderscript: the scene frames of the render mode, at W x H (demo/renderset.h), from the same
// definitions as the exact ones (demo/script.h).
//
//   renderscenebegin(scene);   // at the start of each scene, after renderprepare
//   rendersceneframe(scene);   // one frame, presented (scenes 7 and 9 may present none or both)
//
// What differs from the exact frames: distances in design pixels are scaled to the frame (a design
// pixel is H/240 wide and H/200 high, as 320 x 200 seen at 4:3): the smear's jitter by H/240 and
// its row neighbours by H/200; the sliding overlays' offsets by W/320, so that they slide in from
// the frame's own edges. What advanced once per presented frame follows show time in steps of
// 1/70 s instead: the smear's jitter draws a new random number per step begun, scene 2's trails
// are darkened once per step, the flow's phase moves 5 per step in fractions. At 70 frames a
// second that is the exact frames' own pace. Scene 4 presents without waiting for the retrace: the
// presentation keeps to the display's own refresh.
#pragma once
#include <cstdint>

// From start-up's end on, frames are width x height with square pixels, presented as they are:
// xres and yres set to that size, the 3D projection widened with the frame, the textures, glows and
// lens images of the size's power of two, the render set begun (demo/renderset.h). renderstop goes
// back to the design's 320 x 200 and its lens images, and releases the set.
void renderstart(int32_t width, int32_t height);
void renderstop();

void renderscenebegin(int32_t scene);
void rendersceneframe(int32_t scene);
// A fast-forward's skipped frame (demo/fastforward.h): the scene's steps, its jitter's random
// numbers and the flow's start advance as rendersceneframe's would, the picture is not drawn, the
// present skips it; false for the flash scenes and the final picture, which skip their own
// presents. Scene 2 draws over its previous frame, which starts from scene 1's last: those skipped
// frames are logged, and renderdrawnframe, called before every frame that is drawn, draws them in
// order first (for scene 2) or drops them unseen (65536 at most; a longer chain is drawn as it fills).
bool renderskipframe(int32_t scene);
void renderdrawnframe(int32_t scene);
// Before the next scene's set replaces this one's: scene 1's last skipped frame is drawn here, as
// its pictures leave with its set.
void renderleavescene();
// The picture the first module switch shows while the next module loads.
const uint32_t* renderinterlude();

// Show time in steps of 1/70 s, from the clock.
double rendersteps();
// Design distances in frame pixels: horizontal, vertical and sliding offsets, rounded.
int32_t renderacross(int32_t designpixels);
int32_t renderdown(int32_t designpixels);
int32_t renderslide(int32_t designoffset);
