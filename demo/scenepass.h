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

#include "demo/renderset.h"

// No picture: a pass input left out.
constexpr renderpicture nopicture = renderpicturecount;

// Which passes draw a frame, and whether it is drawn at all.
struct scenerun {
  bool render = false;   // the render size's passes; else the exact ones
  bool drawn = true;     // false: a fast-forward's skipped frame (its presents skip their pictures)
  int32_t width = 320;   // the frame size
  int32_t height = 200;
};

enum passkind : uint8_t {
  smearkind,       // smear(a into target, jitter value), then b added (saturating) when given
  fadesmearkind,   // crossfade(a, b, weight) through the scratch frame, smeared into target by value
  objectskind,     // the 3D frame into target at camera frame value (mode, textures, cleared first)
  trailskind,      // target darkened by mask a (when given) steps times, then b added
  flowkind,        // the flow lookup at phase value, cross-faded with a by weight, b added when given
  crossfadekind,   // crossfade(a, b, target, weight)
  overlaykind,     // a laid colour-keyed over target at the design offset value
};

// Object drawing modes; ballmode: mode 10 for objects with altmode set, else 5.
constexpr uint8_t ballmode = 0;

struct scenepass {
  passkind kind = smearkind;
  renderpicture target = renderwork;
  renderpicture a = nopicture, b = nopicture;
  // objectskind: the textures, object i taking textures[i mod count] (nopicture ends the list).
  renderpicture textures[3] = {nopicture, nopicture, nopicture};
  uint8_t mode = 0;
  bool clear = false;
  int32_t value = 0;
  int32_t weight = 0;
  int64_t steps = 0;
};

// True for a pass that writes every pixel of its target, so that nothing drawn there before it shows.
bool passcovers(const scenepass& pass);

constexpr scenepass smearpass(renderpicture source, renderpicture added, int32_t jitter) {
  return {.kind = smearkind, .a = source, .b = added, .value = jitter};
}
constexpr scenepass fadesmearpass(renderpicture a, renderpicture b, int32_t weight, int32_t jitter) {
  return {.kind = fadesmearkind, .a = a, .b = b, .value = jitter, .weight = weight};
}
constexpr scenepass objectspass(renderpicture target, int32_t camera, uint8_t mode, renderpicture t0,
                                renderpicture t1 = nopicture, renderpicture t2 = nopicture, bool clear = true) {
  return {.kind = objectskind, .target = target, .textures = {t0, t1, t2}, .mode = mode, .clear = clear, .value = camera};
}
constexpr scenepass trailspass(renderpicture mask, renderpicture added, int64_t steps) {
  return {.kind = trailskind, .a = mask, .b = added, .steps = steps};
}
constexpr scenepass flowpass(uint32_t phase, renderpicture over, int32_t weight, renderpicture added) {
  return {.kind = flowkind, .target = renderflow, .a = over, .b = added, .value = int32_t(phase), .weight = weight};
}
constexpr scenepass crossfadepass(renderpicture a, renderpicture b, renderpicture target, int32_t weight) {
  return {.kind = crossfadekind, .target = target, .a = a, .b = b, .weight = weight};
}
constexpr scenepass overlaypass(renderpicture picture, renderpicture target, int32_t offset) {
  return {.kind = overlaykind, .target = target, .a = picture, .value = offset};
}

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

// The two runs' passes (runpass calls them).
void exactpass(const scenepass& pass);
uint32_t* exactpicture(renderpicture which);
void renderpass(const scenerun& run, const scenepass& pass);

// The fast-forward's log of skipped passes into the working frame, which a later drawn frame
// (scene 2 draws over its previous frame, which starts from scene 1's last) draws first.
// logpass keeps a pass (a covering pass empties the log first; a full log of 65536 is drawn out
// first); drawlog draws the log in order and empties it, droplog empties it unseen.
void logpass(const scenerun& run, const scenepass& pass);
void drawlog(const scenerun& run);
void droplog();
