// passrecord: the record of one scene pass and the run it is drawn in, which the scene frames
// make (demo/scenes.cpp), the dispatcher hands on (demo/scenepass.h), and the exact run
// (demo/exactpasses.h) and the render run (demo/renderscript.h) draw.
#pragma once
#include <cstdint>

#include "demo/renderset.h"
#include "engine/store.h"

#include <span>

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


// A 3D pass's textures, pass.textures through the run's picture lookup, into textures; their count.
size_t passtextures(const scenepass& pass, uint32_t* (*picture)(renderpicture), texture3d (&textures)[3]);
// A 3D pass's drawing modes: its one mode, or for ballmode mode 10 for the objects with altmode set
// and 5 for the others (rebuilt at each call from the loaded objects).
std::span<const uint8_t> passmodes(const scenepass& pass);
