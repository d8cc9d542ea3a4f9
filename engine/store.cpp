// store: the engine's tables, settings and render-list storage, and the allocations that size them.
#include "engine/store.h"

#include <cstddef>
#include <algorithm>
#include <cstdlib>

#include "engine/fatal.h"
#include "engine/texel.h"

// Keeps the engine's scene data and render list in global tables, and allocates, resets and frees
// them. The two have separate lifetimes: resetscene3d clears objects, lights, tracks and settings,
// freelist3d drops the render list, and resetstore3d does both. Scene and list arrays come through
// allocarray3d, which numbers each request and reports a failure under the caller's code, while
// the sort and draw work lists call the C allocator directly. A null pointer means nothing is
// held, so the free functions can be repeated and the object and track allocators begin by freeing
// their slot.
obj3d objtab[maxobjs];
light3d lighttab[maxlights];
track3d tracktab[maxtracks];
int32_t numobjs = 0;
int32_t numlights = 0;
int32_t numtracks = 0;

// These start values are written out again in resetscene3d; change both together, or a reset scene
// will differ from a fresh one.
float loadscale = 8.0f;
float nearz = 100.0f;
float focal = 1.0f;
float zoffset = 900.0f;
float zfactor = 1.0f;
float projshiftx = 0.0f, projshifty = 0.0f;
uint8_t drawfront = 1;
uint8_t drawback = 0;
float lightrange = 10000.0f;
float projxscale = 0.0f;
texture3d lenstex1 = nullptr;
texture3d lenstex2 = nullptr;
int32_t texshift3d = 8;
int32_t spriteshift3d = 8;
texlayout3d texturelayout3d = texlayout3d::rowmajor;

namespace {

// Accepts only a power of two within the shift limits: 256 equals 1 << 8 and gives 8, while 300
// matches no shift. On failure shiftout is left alone, so a refused size keeps the setting in
// force.
bool setsize(int32_t texels, int32_t& shiftout) {
  for (int32_t shift = mintexshift3d; shift <= maxtexshift3d; shift++) {
    if (texels == (int32_t{1} << shift)) {
      shiftout = shift;
      return true;
    }
  }
  return false;
}

}  // namespace

bool settexturesize3d(int32_t texels) { return setsize(texels, texshift3d); }
bool setspritesize3d(int32_t texels) { return setsize(texels, spriteshift3d); }
void settexturelayout3d(texlayout3d layout) { texturelayout3d = layout; }

// Both arrays must hold texels * texels entries and must not overlap, since texels land out of row
// order while the source is still being read. A refused size returns before anything is written.
bool tiletexture3d(const uint32_t* from, uint32_t* to, int32_t texels) {
  int32_t shift = 0;
  if (!setsize(texels, shift)) return false;
  // Through the rasterizers' own index, so that every u, v finds the texel it finds row-major.
  const rastertexels tiled = rastertexelsfor(shift, texlayout3d::tiled);
  const uint32_t side = static_cast<uint32_t>(texels);
  for (uint32_t r = 0; r < side; r++) {
    // The index takes u (column) and v (row) in 16.16 fixed point, hence the shifts: column 3 goes
    // in as 0x30000.
    for (uint32_t c = 0; c < side; c++) to[rastertexelindex(tiled, c << 16, r << 16)] = from[r * side + c];
  }
  return true;
}

float cammatrix[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
float projmatrix[3][3] = {};

float* pointx = nullptr;
float* pointy = nullptr;
float* pointz = nullptr;
float* pointshade = nullptr;
float* pointenvv = nullptr;
float* pointu = nullptr;
float* pointv = nullptr;
int32_t* facea = nullptr;
int32_t* faceb = nullptr;
int32_t* facec = nullptr;
int32_t* facedepth = nullptr;
int32_t* faceorder = nullptr;
texture3d* drawtex = nullptr;
int32_t* drawparam = nullptr;
int32_t* drawfirst = nullptr;
int32_t* drawend = nullptr;
uint8_t* drawmode = nullptr;
int32_t numpoints = 0;
int32_t numfaces = 0;
int32_t numdraws = 0;
// The sizes the list was allocated for, not the amounts in use; 0 while there is no list.
int32_t maxnumpoints = 0;
int32_t maxnumfaces = 0;
int32_t maxnumobjs = 0;
uint8_t list3ddone = 0;


static int64_t allocationcount = 0;
static int64_t failingallocation = 0;  // allocationcount value that fails; 0 = none

// Makes the n-th allocarray3d call from now fail, once: with 40 calls made and n = 3 the target is
// 43. Zero or less cancels it. The work lists' own calloc and aligned_alloc calls are not counted.
void failallocation3d(int n) { failingallocation = n > 0 ? allocationcount + n : 0; }

int64_t allocations3d() { return allocationcount; }

void* allocarray3d(int64_t count, size_t size, int code) {
  // Counted before the comparison below, so n = 1 hits the very next call, and failed requests
  // count too.
  allocationcount += 1;
  void* array = nullptr;
  // calloc refuses a count x size that overflows; a negative count cannot succeed. One element
  // at least, so that a count of 0 still gives an array to hold.
  if (count >= 0 && allocationcount != failingallocation) {
    array = std::calloc(count > 0 ? static_cast<size_t>(count) : 1, size);
  }
  if (array == nullptr) {
    memerror(code);
  }
  return array;
}

void freearray3d(void* array) { std::free(array); }

template <typename T>
static T* alloc3d(int64_t count, int code) {
  return static_cast<T*>(allocarray3d(count, sizeof(T), code));
}

// Takes the pointer by reference so that the owner's copy becomes null; a second release then
// frees null, which does nothing.
template <typename T>
static void release3d(T*& array) {
  std::free(const_cast<void*>(static_cast<const void*>(array)));
  array = nullptr;
}

void memerror(int code) { fatal3d(true, "Memory allotcation failure %i....", code); }


sortentry3d* sortentries = nullptr;
drawitem3d* drawitems = nullptr;
int32_t* bandlist3d = nullptr;
int32_t bandlistroom3d = 0;
int32_t* faceentry = nullptr;
drawface3d* drawfacelist = nullptr;
drawpoint3d* drawpoints = nullptr;
cullpoint3d* cullpoints = nullptr;

static void freeworklists3d() {
  // sortentries points sortpadding3d entries into its block, so step back to the address calloc
  // returned before freeing.
  if (sortentries) std::free(sortentries - sortpadding3d);
  std::free(drawitems);
  std::free(bandlist3d);
  bandlist3d = nullptr;
  bandlistroom3d = 0;
  std::free(faceentry);
  std::free(drawfacelist);
  std::free(drawpoints);
  std::free(cullpoints);
  sortentries = nullptr;
  drawitems = nullptr;
  faceentry = nullptr;
  drawfacelist = nullptr;
  drawpoints = nullptr;
  cullpoints = nullptr;
}

static void allocworklists3d(int32_t facecount, int32_t pointcount) {
  freeworklists3d();
  // At least one element, so that an empty list still gets real arrays and null can only mean
  // failure.
  const size_t n = facecount > 0 ? static_cast<size_t>(facecount) : 1;
  const size_t points = pointcount > 0 ? static_cast<size_t>(pointcount) : 1;
  drawitems = static_cast<drawitem3d*>(std::calloc(n, sizeof(drawitem3d)));
  faceentry = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  // aligned_alloc wants a size that is a multiple of the alignment, so round up: 100 bytes become
  // (100 + 63) / 64 * 64 = 128. Unlike the calloc arrays, these start with undefined contents.
  drawfacelist = static_cast<drawface3d*>(std::aligned_alloc(64, (n * sizeof(drawface3d) + 63) / 64 * 64));
  // On whole cache lines: a face's corner is one line to read.
  drawpoints = static_cast<drawpoint3d*>(std::aligned_alloc(64, (points * sizeof(drawpoint3d) + 63) / 64 * 64));
  cullpoints = static_cast<cullpoint3d*>(std::aligned_alloc(64, (points * sizeof(cullpoint3d) + 63) / 64 * 64));
  bandlist3d = static_cast<int32_t*>(std::calloc(2 * n, sizeof(int32_t)));
  // Room is counted in entries, two per face, and held to what an int32_t can carry.
  bandlistroom3d = bandlist3d ? static_cast<int32_t>(std::min<size_t>(2 * n, INT32_MAX)) : 0;
  if (!drawitems || !bandlist3d || !faceentry || !drawfacelist || !drawpoints || !cullpoints) memerror(36);
  sortentry3d* sorted = static_cast<sortentry3d*>(std::calloc(n + 2 * sortpadding3d, sizeof(sortentry3d)));
  if (!sorted) memerror(37);
  // Padding lies on both sides: indexes -sortpadding3d to n + sortpadding3d - 1 are inside the
  // block.
  sortentries = sorted + sortpadding3d;
}

// Only the first call sizes the list; later calls are ignored, even with larger counts, until
// freelist3d has run.
void initlist3d(int facecount, int pointcount, int objcount) {
  if (list3ddone) {
    return;
  }
  // Set before the allocations, so that freelist3d will also release a list that was only partly
  // built.
  list3ddone = 1;
  drawtex = alloc3d<texture3d>(objcount, 15);
  drawparam = alloc3d<int32_t>(objcount, 15);
  drawmode = alloc3d<uint8_t>(objcount, 16);
  faceorder = alloc3d<int32_t>(facecount, 17);
  facedepth = alloc3d<int32_t>(facecount, 18);
  pointu = alloc3d<float>(pointcount, 22);
  pointv = alloc3d<float>(pointcount, 23);
  pointx = alloc3d<float>(pointcount, 24);
  pointy = alloc3d<float>(pointcount, 25);
  pointz = alloc3d<float>(pointcount, 26);
  pointshade = alloc3d<float>(pointcount, 27);
  pointenvv = alloc3d<float>(pointcount, 28);
  facea = alloc3d<int32_t>(facecount, 30);
  faceb = alloc3d<int32_t>(facecount, 31);
  facec = alloc3d<int32_t>(facecount, 32);
  drawfirst = alloc3d<int32_t>(objcount, 34);
  drawend = alloc3d<int32_t>(objcount, 35);
  allocworklists3d(facecount, pointcount);
  maxnumfaces = facecount;
  maxnumpoints = pointcount;
  maxnumobjs = objcount;
}

void freelist3d() {
  if (!list3ddone) {
    return;
  }
  list3ddone = 0;
  release3d(drawtex);
  release3d(drawparam);
  release3d(drawmode);
  release3d(faceorder);
  release3d(facedepth);
  release3d(pointu);
  release3d(pointv);
  release3d(pointx);
  release3d(pointy);
  release3d(pointz);
  release3d(pointshade);
  release3d(pointenvv);
  release3d(facea);
  release3d(faceb);
  release3d(facec);
  release3d(drawfirst);
  release3d(drawend);
  freeworklists3d();
  maxnumfaces = 0;
  maxnumpoints = 0;
  maxnumobjs = 0;
  numpoints = 0;
  numfaces = 0;
  numdraws = 0;
}

// Frees what the slot held, then gives zeroed arrays. The object's face and point counts stay 0
// here, and obj is not range-checked.
void allocobj(int obj, int facecount, int pointcount) {
  freeobj(obj);
  obj3d& o = objtab[obj];
  o.fa = alloc3d<int32_t>(facecount, 1);
  o.fb = alloc3d<int32_t>(facecount, 2);
  o.fc = alloc3d<int32_t>(facecount, 3);
  o.u = alloc3d<float>(pointcount, 4);
  o.v = alloc3d<float>(pointcount, 5);
  o.x = alloc3d<float>(pointcount, 6);
  o.y = alloc3d<float>(pointcount, 7);
  o.z = alloc3d<float>(pointcount, 8);
  o.nx = alloc3d<float>(pointcount, 9);
  o.ny = alloc3d<float>(pointcount, 10);
  o.nz = alloc3d<float>(pointcount, 11);
}

void freeobj(int obj) {
  obj3d& o = objtab[obj];
  release3d(o.fa);
  release3d(o.fb);
  release3d(o.fc);
  release3d(o.u);
  release3d(o.v);
  release3d(o.x);
  release3d(o.y);
  release3d(o.z);
  release3d(o.nx);
  release3d(o.ny);
  release3d(o.nz);
  o.nfaces = 0;
  o.npoints = 0;
}

// Every record, not only the first numobjs: a read that stopped inside an object leaves that
// object's arrays allocated but uncounted.
void freeobjs() {
  for (int obj = 0; obj < maxobjs; obj++) {
    freeobj(obj);
  }
  numobjs = 0;
  numlights = 0;
  numtracks = 0;
}

// Channels in the order 0, 2, 1, 3, 5, 4, 6, codes 12 .. 18 in that order.
void alloctrack(int slot, int count) {
  static constexpr int order[numchannels3d] = {0, 2, 1, 3, 5, 4, 6};
  freetrack(slot);
  for (int k = 0; k < numchannels3d; k++) {
    // k picks the code and order[k] the channel: k = 1 allocates channel 2 under code 13.
    tracktab[slot].ch[order[k]] = alloc3d<float>(count, 12 + k);
  }
  tracktab[slot].nentries = count;
}

void freetrack(int slot) {
  // By reference, so that release3d clears the pointer in the table and not a copy.
  for (float*& channel : tracktab[slot].ch) {
    release3d(channel);
  }
  tracktab[slot].nentries = 0;
}

void resetstore3d() {
  resetscene3d();
  freelist3d();
}

// Leaves the render list allocated; resetstore3d drops that as well.
void resetscene3d() {
  freeobjs();
  for (int slot = 0; slot < maxtracks; slot++) {
    freetrack(slot);
  }
  freetrkfile();
  // Must follow freeobjs: overwriting a record that still held arrays would lose their only
  // pointers.
  for (obj3d& o : objtab) {
    o = obj3d{};
  }
  for (light3d& l : lighttab) {
    l = light3d{};
  }
  loadscale = 8.0f;
  nearz = 100.0f;
  focal = 1.0f;
  zoffset = 900.0f;
  zfactor = 1.0f;
  projshiftx = projshifty = 0.0f;
  drawfront = 1;
  drawback = 0;
  lightrange = 10000.0f;
  projxscale = 0.0f;
  lenstex1 = nullptr;
  lenstex2 = nullptr;
  texshift3d = 8;
  spriteshift3d = 8;
  texturelayout3d = texlayout3d::rowmajor;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      cammatrix[r][c] = r == c ? 1.0f : 0.0f;
      projmatrix[r][c] = 0.0f;
    }
  }
  // Cancels a pending forced failure; allocationcount itself runs on.
  failingallocation = 0;
}

int32_t trkframes = 0;
int32_t* trkvalue1 = nullptr;
int32_t* trkvalue2 = nullptr;
uint8_t* trkobjbytes = nullptr;
int32_t trkobjcount = 0;

// freearray3d gets only a copy of each pointer, so they are cleared here by hand; otherwise a
// second call would free them twice.
void freetrkfile() {
  freearray3d(trkvalue1);
  freearray3d(trkvalue2);
  freearray3d(trkobjbytes);
  trkvalue1 = nullptr;
  trkvalue2 = nullptr;
  trkobjbytes = nullptr;
  trkframes = 0;
  trkobjcount = 0;
}
