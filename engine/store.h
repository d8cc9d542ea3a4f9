// store: the engine store: scene tables, engine settings, render-list storage and their allocation.
//
// Everything the 3D engine keeps lives here, process-wide, in plain records and arrays:
//   - the scene: objtab (260 obj3d), lighttab (10 light3d), tracktab (5 track3d) and their counters,
//     filled by the file readers (engine/objfile.h, engine/trackfile.h);
//   - the settings the projection and readers consult, with their start values (loadscale 8.0, ...),
//     among them the size and the memory layout of the faces' textures (texshift3d, texturelayout3d:
//     256 x 256 row-major for the show, tiled in the render mode);
//   - the render list: parallel point, face and draw-entry arrays sized once by initlist3d, filled
//     every frame by addobj3d (engine/transform.h) and addlight3d, sorted by sortlist3d
//     (engine/sort.h), drawn by drawfaces.
// Axes: x right, y up, z forward (left-handed). Files are written with z up; the readers swap y, z.
//
// Calling: initlist3d once at start-up (the show's sizes are in engine/showsetup.h); per scene the
// readers call freeobjs, allocobj and alloctrack; at shutdown freeobjs(), freelist3d(), freetrack(0).
// Limits: allocation happens only in initlist3d, allocobj, alloctrack (and readtrkfile);
// every failed allocation ends the program through memerror with the array's code. Nothing here is
// thread-safe; the engine runs on the demo's one thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/texel.h"

// A texture: 256 x 256 texels of 0x00RRGGBB, row-major, texel (c, r) = element r * 256 + c.
// The engine keeps the pointer only until the frame that uses it is drawn (flare textures: the run).
// The faces' textures may be of another power-of-two size (texshift3d) and laid out in tiles
// (texturelayout3d).
using texture3d = const uint32_t*;

// Size of the textures the face rasterizers read: 1 << texshift3d texels a side, laid out as
// texturelayout3d says (row-major unless told otherwise), coordinates wrapping at that size. 8
// (256 x 256) is the start value and the show's. At any other size drawfaces scales the texture and environment coordinates of every face by the size over
// 256 as it sets the face up, so an object covers the same part of its texture at every size (and
// the environment map's centre texel is the texture's centre). Glows and lens images (addsprite)
// have a size of their own: spriteshift3d. Set it with settexturesize3d, between frames.
constexpr int32_t mintexshift3d = 0;
constexpr int32_t maxtexshift3d = 12;  // 4096 x 4096
extern int32_t texshift3d;
// Sets texshift3d for textures of texels x texels; false (and nothing changed) unless texels is a
// power of two from 1 to 4096.
bool settexturesize3d(int32_t texels);
// How the face rasterizers find a texel in memory, at any texshift3d (texlayout3d, engine/texel.h).
// rowmajor is the start value and the show's; the render mode sets tiled before its render set
// lays the face textures out (tiletexture3d). Set it with settexturelayout3d, between frames.
extern texlayout3d texturelayout3d;
void settexturelayout3d(texlayout3d layout);
// Copies the row-major texture from, texels x texels, to to (as large, not overlapping it) in the
// tiled layout. texels is a power of two from 1 to 4096 (false and nothing written otherwise).
bool tiletexture3d(const uint32_t* from, uint32_t* to, int32_t texels);
// Size of the glow and lens images addsprite reads: 1 << spriteshift3d texels a side, row-major
// with that stride; 8 (256 x 256) is the start value and the show's. Whatever the size, the whole
// image spreads over the sprite's rectangle. Set it with setspritesize3d (the same powers of two as
// settexturesize3d; false and nothing changed otherwise), between frames.
extern int32_t spriteshift3d;
bool setspritesize3d(int32_t texels);

constexpr int maxobjs = 260;    // objtab capacity; the 261st object of a file is refused
constexpr int maxlights = 10;   // lighttab capacity
constexpr int maxtracks = 5;    // tracktab capacity
constexpr int numchannels3d = 7;  // camera x, y, z, target x, y, z, roll

// One loaded object, points in world coordinates (there is no per-object transform).
struct obj3d {
  char name[256];    // from the file, zero-terminated, at most 255 characters
  int32_t nfaces;    // triangles
  int32_t npoints;   // points
  int32_t* fa;       // corner point indices of each triangle, 0-based into this object's points
  int32_t* fb;
  int32_t* fc;
  float* x;          // positions, engine axes, already times loadscale
  float* y;
  float* z;
  float* nx;         // vertex normals, length 8257536.0 (126 x 65536) once calcnormals has run
  float* ny;
  float* nz;
  float* u;          // texture coordinates in texels x 65536 (file 1.0 = 65536.0)
  float* v;
  uint8_t hasuv;     // 1 when the file carried texture coordinates
  uint8_t altmode;   // set by the demo driver: draw with mode 10; mode 11 skips such objects
};

// One scene light. x, y, z are engine axes times loadscale.
struct light3d {
  float x;
  float y;
  float z;
  float flaresize;     // range / 4 in integer arithmetic: 10000 / 4 = 2500.0
  texture3d flaretex;  // the glow texture, set by the demo driver before every frame
  // Per-frame flare state (addlight3d, drawfaces, drawflares).
  float lightsx;       // projected screen column
  float lightsy;       // projected screen row, growing upward like pointy
  float lightrx;       // glow width in pixels
  float lightry;       // glow height in pixels
  int32_t lightpixx;   // column of the marked centre pixel
  int32_t lightpixy;   // row of the marked centre pixel (drawing rows, 0 at the top)
  uint32_t lightmark;  // the work-buffer pixel right after marking
};

// One camera track: seven channels of nentries floats, indexed by frame, in file axes (up = z).
// ch[0..2] camera x, y, z and ch[3..5] target x, y, z (times loadscale); ch[6] roll in degrees.
struct track3d {
  float* ch[numchannels3d];
  int32_t nentries;    // entries per channel (frame count + 1), 0 while the slot is empty
};

// Drawing modes of a draw entry (drawmode), selecting the rasterizer.
constexpr uint8_t drawmodeenv = 3;     // environment-mapped
constexpr uint8_t drawmodetex = 4;     // textured
constexpr uint8_t drawmodeshade = 5;   // textured and shaded
constexpr uint8_t drawmodelight = 9;   // light glow (addlight3d)
constexpr uint8_t drawmodeglass = 10;  // textured, shaded, half transparent, both windings
constexpr uint8_t drawmodefill = 11;   // depth-tested fill
constexpr uint8_t drawmodedots = 14;   // corner dots

// Scene tables.
extern obj3d objtab[maxobjs];
extern light3d lighttab[maxlights];
extern track3d tracktab[maxtracks];
extern int32_t numobjs;
extern int32_t numlights;
extern int32_t numtracks;

// Engine settings, with their start values.
extern float loadscale;     // 8.0: factor on every coordinate read from a file
extern float nearz;         // 100.0: view depth of the near clipping plane
extern float focal;         // 1.0: projection focal factor
extern float zoffset;       // 900.0: added to every view depth
extern float zfactor;       // 1.0: scale of the depth row of the projection
// 0.0: moved onto the projection's centre, in pixels (x right, y up): a frame drawn at n times
// the size shifts by (n - 1) / 2 so that each sample stands at its place in the frame's pixel.
extern float projshiftx, projshifty;
extern uint8_t drawfront;   // 1: accept triangles of non-positive screen winding
extern uint8_t drawback;    // 0: accept triangles of screen winding at or above -1.0
extern float lightrange;    // 10000.0: range of every scene light
// 0.0: the designed horizontal projection, xres * 0.75 pixels per unit of x / z (a 4:3 picture of
// non-square pixels). Any other value is that scale itself: the render mode's square pixels set it
// to yres, which keeps the vertical field of view and widens the horizontal one with the frame.
extern float projxscale;
extern texture3d lenstex1;  // first lens-flare image, set at start-up (per frame in the render mode)
extern texture3d lenstex2;  // the image of the other three lens flares

// Camera and projection, row r = x, y, z component; columns = right, up, forward.
// projmatrix is cammatrix with columns scaled by xres * 0.75 (or projxscale), yres and zfactor.
extern float cammatrix[3][3];
extern float projmatrix[3][3];

// Render list (meanings in engine/transform.h). Sized by initlist3d; null until then.
extern float* pointx;       // screen column
extern float* pointy;       // screen row counted upward from the bottom edge
extern float* pointz;       // view depth
extern float* pointshade;   // light (modes 5, 10) or environment u (modes 3, 14), x 65536
extern float* pointenvv;    // environment v (modes 3, 14), texels x 65536
extern float* pointu;       // texture u (modes 4, 5, 10), texels x 65536
extern float* pointv;       // texture v
extern int32_t* facea;      // corner point numbers
extern int32_t* faceb;
extern int32_t* facec;
extern int32_t* facedepth;  // integer depth key, largest corner depth rounded
extern int32_t* faceorder;  // drawing order, permuted by sortlist3d
extern texture3d* drawtex;  // the entry's texture
extern int32_t* drawparam;  // mode-11 fill pixel value (always 0)
extern int32_t* drawfirst;  // first face of the entry
extern int32_t* drawend;    // one past its last face
extern uint8_t* drawmode;   // drawing mode
extern int32_t numpoints;
extern int32_t numfaces;
extern int32_t numdraws;
extern int32_t maxnumpoints;
extern int32_t maxnumfaces;
extern int32_t maxnumobjs;  // capacity of the draw entries
extern uint8_t list3ddone;  // 1 while the render list is allocated

// Allocates the render list (codes 15 .. 35 on failure). A second call changes nothing.
void initlist3d(int maxnumfaces, int maxnumpoints, int maxnumobjs);
// Releases the render list; nothing unless it is allocated.
void freelist3d();
// Allocates the eleven arrays of objtab[obj] (codes 1 .. 11); the reader passes nfaces + 2 and
// npoints + 2. Releases what the record held first.
void allocobj(int obj, int facecount, int pointcount);
void freeobj(int obj);
// freeobj for every loaded object, then numobjs, numlights and numtracks = 0.
void freeobjs();
// Allocates the seven channels of tracktab[slot] with count entries each (codes 12 .. 18),
// releasing the slot's earlier arrays first.
void alloctrack(int slot, int count);
void freetrack(int slot);
// Display back to text mode, "Memory allotcation failure %i....", exit status 1.
[[noreturn]] void memerror(int code);

// Returns the store to its start state: everything released, counters 0, settings and cammatrix
// at their start values. For tests and tools that run several scenes in one process.
// The working lists of the sort, the face test and the drawing pass, maxnumfaces each (the point
// lists maxnumpoints), made by initlist3d and released by freelist3d (not counted as engine
// allocations; a refusal reports code 37 or 36).
struct sortentry3d {  // one face's depth key beside its number, as the sort moves them
  int32_t key;
  int32_t face;
};
struct drawitem3d {  // one position of the sorted list, ready for the row bands: the face (-1 when
  int32_t face;      // nothing is drawn), its entry, and rows top .. bottom (inclusive) outside
  int32_t entry;     // which it draws nothing
  int32_t top;
  int32_t bottom;
};
struct drawface3d {  // one face as the drawing pass reads it: facea, faceb, facec side by side and
  int32_t a, b, c;   // its owning entry (-1 for none)
  int32_t entry;
};
struct drawpoint3d {  // one point as the face rasterizers read it (drawfaces fills them per frame):
  float x, y, z;     // pointx, yres - pointy, pointz with 0.0 as 1.0
  float u, v;        // pointu, pointv at the texture's size
  float s;           // pointshade, 0 where below
  float envu, envv;  // pointshade, pointenvv at the texture's size
};
struct cullpoint3d {  // pointx, pointy, pointz side by side, for the face test (engine/transformwide.h)
  float x, y, z, unused;
};
// sortentries has sortpadding3d readable entries before its first and after its last, so that the
// sort may read a few keys at a time wherever it scans.
constexpr int32_t sortpadding3d = 4;
extern sortentry3d* sortentries;
extern drawitem3d* drawitems;
// Per row band, the list positions that reach it (engine/drawfaces.cpp): room for every face in
// two bands; a frame whose faces reach more bands than that scans the whole list in every band.
extern int32_t* bandlist3d;
extern int32_t bandlistroom3d;
extern int32_t* faceentry;  // owning entry of every face number, -1 for none or one that draws nothing
extern drawface3d* drawfacelist;  // every face number's corners and faceentry (-1 on a bad corner)
extern drawpoint3d* drawpoints;  // maxnumpoints
extern cullpoint3d* cullpoints;  // maxnumpoints

// Back to the state before any set was read: objects, lights, tracks and settings, and the render
// list freed. resetscene3d does the same but keeps the render list allocated, as a run that reads
// set after set does.
void resetstore3d();
void resetscene3d();

// The older track format's tables, which readtrkfile (engine/trackfile.h) fills and the show never
// reads: two per-frame arrays and numobjs bytes per frame, trkframes + 1 rows; freetrkfile releases
// them (resetstore3d calls it).
extern int32_t trkframes;
extern int32_t* trkvalue1;
extern int32_t* trkvalue2;
extern uint8_t* trkobjbytes;
extern int32_t trkobjcount;   // bytes per row (numobjs when read)
void freetrkfile();

// Every engine allocation: count zeroed elements of size bytes (at least one), or memerror(code)
// when the heap refuses, the count is negative or the test hook says so. Release with
// freearray3d.
void* allocarray3d(int64_t count, size_t size, int code);
void freearray3d(void* array);

// Test hook: the n-th engine allocation from now fails (1 = the next one); 0 turns it off.
void failallocation3d(int n);
// Engine allocations made so far (successful or not), for tests.
int64_t allocations3d();
