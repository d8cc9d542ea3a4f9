// renderset: the render mode's frames, pictures and flow maps, all at the render size W x H, read
// ahead of the scene that needs them and dropped after it.
//
//   renderbegin(w, h);         // after start-up has read the exact set
//   renderprepare(scene);      // at the start of each scene: holds what it needs, drops the rest
//   renderpic(renderjen1)      // a W x H picture (null when the scene does not hold it)
//   renderend();               // at shutdown: releases everything
//
// The pictures come from the asset forge's generators (forge/gen/renderset.h), drawn at the render
// size from the same definitions as the exact set and framed for the frame: its height is the
// design's; a 4:3 frame shows what the exact picture shows, a wider one more at the sides. The
// set for a size is made once into the user's cache (demo/rendercache.h: renderbegin makes it when
// missing, with a progress line, and checks it whole) and read back a scene at a time. A set that cannot be made or read, or a buffer
// the heap refuses, ends the run with one line and status 1.
//
// Fetching ahead: renderprepare(scene) hands over to one thread of its own the reading of what
// scene + 1 holds and scene does not (its new working frames are created and touched there too),
// so that the next scene change only takes what is already in memory. The next renderprepare
// waits for that thread before it hands anything over: a scene never starts without its items,
// whatever the thread's timing, so the frames are the same. A call for another scene than the one
// fetched (tests, which take the scenes in any order) drops the fetched items and reads what it
// needs itself. At most two scenes' items are held at once (about 500 MB at 3840 x 2160). The
// thread's errors (a file that cannot be read, a buffer refused) end the run at that renderprepare,
// from the show's own thread.
// Face textures (the objects', rendermetal1 .. renderblured) are laid out as the engine's
// texturelayout3d is when renderbegin runs (engine/store.h): tiled in the render mode, which sets it
// first; every other item is held as its file has it.
//
// A scene at a time (renderbegin's scenebyscene, the web page's way): where the cache has no set
// for the size, nothing is drawn at the start. Each renderprepare first draws the scene's items not
// made yet (over the whole pool, with hostprogress counting them: the page's bar), into the set's
// temporary folder (forge/gen/renderset.h), then reads them as above; the fetch thread draws the
// next scene's on itself alone while a scene plays, reads them, and goes on with the later scenes'.
// A scene never starts before its items are whole: a fetch still drawing at the next scene's start
// is stopped within a band and the rest is drawn there, behind the bar, so the frames are those of
// a set made first. Once every item is made the set is moved into place whole (renderwhole); a
// run that ends before leaves only the temporary folder, which the next run at the size in the
// same process goes on with and any other removes. Without threads (the page's one-thread build)
// every scene's items are drawn at its start.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "fx/anysize.h"

enum renderpicture : uint8_t {
  // Working frames.
  renderwork, renderrender, renderscratch, renderflow,
  // Pictures, in the order the show first needs them.
  rendersos4, renderdekor, rendervoxlh, renderallah, renderanus, rendernogsf32, rendergrimmy,
  renderquis, renderlove1, renderlove2, renderlove3, renderjen1, renderjen2, renderdhcp1,
  renderdhcp2, renderballe, renderballe4, renderballe3f, renderjen3,
  // Textures, rendertexels() a side.
  rendermetal1, rendercaltex5, rendernogsf, renderbah, renderblured, renderlava2,
  // The light's glow and the two lens images (engine/flares.h), rendertexels() a side too.
  renderflare2, renderflare32, renderflare,
  renderpicturecount
};

void renderbegin(int32_t width, int32_t height, bool scenebyscene = false);
// A process that runs the show again and again (the watching mode's seeks): on, every item a run
// lets go is kept for a later run at the same size, which takes it instead of reading it (a
// working frame zeroed again); off frees them. Holds at most one of each item: about the whole
// set (250 MB at 1920 x 1080).
void renderkeep(bool on);
void renderprepare(int32_t scene);
void renderend();

uint32_t* renderpic(renderpicture which);
// The run index of a picture laid over frames colour-keyed (the love and balle pictures: its
// opaque pixels) or added to them (dekor and anus: its pixels other than 0), fx/anysize.h; rowstart
// null for any other picture, or when the scene does not hold it.
pixelruns renderruns(renderpicture which);
// A mask's bytes, W x H, the blue of each pixel (voxlh and allah, of which renderpic gives null).
const uint8_t* rendermask(renderpicture which);

// The flow scene's maps in 8.8 fixed point, W x H each (null outside the flow scene).
const uint16_t* renderheimap();
const uint16_t* renderyomap();

// The object file of show set s (engine/showsetup.h) tessellated for this size, in the render set.
std::string renderobjectfile(int32_t set);

// Levels of detail. readrenderlevels(set) reads set's coarser levels and its pick table from the
// render set (after readobjset has read the finest into the store, or before: the store's objects
// are not touched) and ends the run with one line on a missing or malformed file. uselevels(frame)
// points every object in the store at the level that camera frame draws (held inside the table);
// usefinest() points them back, as the store owns them: call it before anything frees or reads
// the store's objects. droprenderlevels() frees the coarser levels (renderend does too).
void readrenderlevels(int32_t set);
void uselevels(int32_t frame);
void usefinest();
void droprenderlevels();
// The design's object each object of the store stands for, so that it draws with that one's mode
// and texture: its own index but for the pieces of a long object. Empty without levels.
std::span<const uint16_t> rendersources();
// The render list's capacities for the sets at this size: read once from their object files at
// renderbegin, as the design's budget has it (points + 2 x faces + 2 x lights of the largest set,
// so that every face clipped at once still fits), never below the design's (engine/showsetup.h).
struct renderlistsize {
  int32_t faces, points, draws;
};
renderlistsize renderlistcapacity();

// The textures' side at this render size (a power of two, 256 .. 4096).
int32_t rendertexels();
// True once the run reads a whole set: opened whole, or made whole a scene at a time.
bool renderwhole();
