// assets: every buffer the demo owns, and the loaders that fill them from the current directory.
//
// Start-up runs these in order (demo/entry.h):
//   createmapbuffers();        // heimap, yomap, lookuptex
//   createpicturebuffers();    // textures, pictures, bmpbuffer, flowframe, nogsf32frame
//   N = readobjset("bally.32d", "bally.tja");
//   loadtextures();            // rows 1..8 of the reading order
//   initvideo("vmode.cfg");
//   loadpictures();            // rows 9..31: pictures, both raw maps, sinetab, the last five
//   maketables();
//   createframes();            // the ten xres x yres frames, 1024 bytes of slack each
//   rescalepictures();         // nine pictures into their frames
// and freeassets() at shutdown releases them all.
//
// loadpic(name, dst, W, H) reads a 24-bit BMP through bmpbuffer into a W x H picture; a file that
// cannot be opened prints "COuLDn'T finD ThA FiLeZ\n" and ends the run with status 1. The raw maps
// "cpix.hei" and "cpix.yo" are both opened before either is read; a missing one prints
// "raw file not found\n" and ends with status 1; a short one leaves the rest of its map zero.
// Each of those lines is followed by one on standard error naming the file and the reason.
// A buffer the heap refuses prints one line naming it and ends with status 1.
//
// Limits: the frames and the scene script are laid out for a render size of 320 x 200 (the entry
// refuses any other before the display is set); every buffer is created once and never resized;
// nothing here is thread-safe.
// A process that runs the show again and again (the watching mode's seeks) keeps what start-up
// reads: assetskeep(true) keeps each picture read and the rescaled frames, so that later runs copy
// them instead of reading and decoding the files again; assetskeep(false) drops them.
#pragma once
#include <cstddef>
#include <cstdint>

// Textures: 256 x 256 pixels (objtex slots have 4 bytes more).
extern uint32_t* objtex[4];     // [0] metal1, then bah; [1] caltex5; [2] nogsf; [3] lava, unused
extern uint32_t* bluredtex;
extern uint32_t* lookuptex;      // lava2: the flow scene's colour texture
extern uint32_t* lightflaretex;  // flare2: every light's glow
extern uint32_t* flare32tex;     // lenstex1
extern uint32_t* flaretex;       // lenstex2
extern uint32_t* voxlhtex;       // source of voxlhframe

// Pictures as read: 320 x 240 ones are squeezed into their frames, 320 x 200 ones kept.
extern uint32_t* anuspic;
extern uint32_t* jen1pic;
extern uint32_t* jen2pic;
extern uint32_t* jen3pic;
extern uint32_t* nogsf32pic;
extern uint32_t* grimmypic;
extern uint32_t* sos4pic;
extern uint32_t* dekorpic;
extern uint32_t* quispic;        // quis, from the first module switch on dhcp1
extern uint32_t* allahpic;       // allah, from the first module switch on dhcp2
extern uint32_t* love1pic;
extern uint32_t* love2pic;
extern uint32_t* love3pic;
extern uint32_t* ballepic;
extern uint32_t* balle3fpic;
extern uint32_t* balle4pic;
// The names the second half of the show gives those two buffers.
inline uint32_t*& dhcp1pic = quispic;
inline uint32_t*& dhcp2pic = allahpic;

// Raw maps: 320 x 200 bytes, column phase and row phase into lookuptex.
extern uint8_t* heimap;
extern uint8_t* yomap;

extern uint8_t* bmpbuffer;       // pixel bytes of the BMP being read
constexpr size_t bmpbuffersize = 263172;

// Frames: xres x yres pixels followed by 1024 bytes of slack.
extern uint32_t* flowframe;
extern uint32_t* nogsf32frame;   // sized with 320 x 200 before the display is set
extern uint32_t* renderbuffer;
extern uint32_t* scratchframe;   // anus until the flow scene, then an intermediate frame
extern uint32_t* voxlhframe;
extern uint32_t* sos4frame;
extern uint32_t* dekorframe;
extern uint32_t* grimmyframe;
extern uint32_t* jen1frame;
extern uint32_t* jen2frame;
extern uint32_t* jen3frame;
extern uint32_t* workbuffer;

// sinetab[k] = 100 + 100 sin(k pi / 128), in 0.0 .. 200.0.
extern float sinetab[256];

constexpr size_t rawmapsize = 64000;

void createmapbuffers();
void createpicturebuffers();
void createframes();
void freeassets();

void loadpic(const char* name, uint32_t* dst, int32_t w, int32_t h);
// Reads an object file and its camera track into the engine store, computes every object's
// normals and returns the track's frame count.
int32_t readobjset(const char* objectfile, const char* trackfile);
// readobjset of show set s (engine/showsetup.h): the render set's objects for the size while the
// render mode draws (demo/renderset.h), the exact set's otherwise; the track is the exact set's.
int32_t readshowset(int32_t set);
void readrawmaps();
void makesinetab();

void loadtextures();
void loadpictures();
void rescalepictures();

// How many pictures loadpic has read in this run (resetassets clears it; tests follow start-up with it).
extern int32_t picturesread;

// Puts the loaders' own count back to where a run starts (picturesread); the buffers go with
// freeassets.
void resetassets();

// Test hook: the n-th buffer created from now is refused as if the heap were full; 0 = off.
void failassetallocation(int32_t n);

void assetskeep(bool on);
