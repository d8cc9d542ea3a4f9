// scenepass: the passes a scene frame is made of, as records that three runs read: the exact run
// draws them with the scene script's 320 x 200 integer passes (demo/exactpasses.cpp), the render
// run at the render size with its scaled passes (demo/renderscript.h), and a fast-forward's
// skipped frame logs the ones a later frame reads (demo/scenepass.cpp).
//
//   const scenerun run = currentrun();                 // per frame
//   runpass(run, overlaypass(renderballe, renderrender, offset));
//   show(run, renderrender);
//
// Frames and pictures are named by the render set's names (demo/renderset.h); the exact run maps
// each to its own buffer (work to workbuffer, anus and scratch both to scratchframe, dhcp1 to
// quispic, metal1 and bah both to objtex[0], ...). What advances once a frame in the exact run and
// with show time in the render run (the smear's jitter, scene 2's trail steps, the flow's phase)
// is asked of the run too, by jitter, trailsteps and flowphase.
#pragma once
#include <cstdint>

#include "demo/passrecord.h"

// The run of this frame: the render size's when one is set, drawn unless the host skips the
// present's picture (a fast-forward).
scenerun currentrun();

// Draws the pass (a skipped frame logs it instead, when a later frame may read its target).
void runpass(const scenerun& run, const scenepass& pass);
// Presents the frame or picture; the scene 4 retrace wait of the exact run.
void show(const scenerun& run, renderpicture which);
void retrace(const scenerun& run);
// The pixels of a frame or picture in this run.
uint32_t* runpicture(const scenerun& run, renderpicture which);

// The smear's jitter, nextrandom() % modulus: a frame's in the exact run, the last of those drawn
// for the steps of show time begun since the last frame in the render run.
int32_t jitter(const scenerun& run, int32_t modulus);
// Scene 2's trail steps: 1 a frame in the exact run, the steps of show time begun in the render run.
int64_t trailsteps(const scenerun& run);
// The flow's phase: flowoffset in the exact run, show time since the scene began in the render run
// (5 a step, in 1/256); flowadvance moves flowoffset on by 5 after the exact run's frame.
uint32_t flowphase(const scenerun& run);
void flowadvance(const scenerun& run);

// The fast-forward's log of skipped passes into the working frame, which a later drawn frame
// (scene 2 draws over its previous frame, which starts from scene 1's last) draws first.
// logpass keeps a pass (a covering pass empties the log first; a full log of 65536 is drawn out
// first); drawlog draws the log in order and empties it, droplog empties it unseen.
void logpass(const scenerun& run, const scenepass& pass);
void drawlog(const scenerun& run);
void droplog();
// True when nothing is logged: the working frame is as the last frame left it.
bool logempty();
// The log starts again from a kept copy of the working frame, copied in when the log is drawn.
void logbase(const uint32_t* work);
