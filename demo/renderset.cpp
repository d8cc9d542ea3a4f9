// renderset: the render-size buffers, read per scene from the set the forge makes for the size,
// the next scene's on a thread of their own.
#include "demo/renderset.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "demo/rendercache.h"
#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "forge/gen/canvas.h"
#include "forge/gen/finer.h"
#include "forge/gen/renderset.h"
#include "fx/anysize.h"
#include "host/workers.h"
#include "image/renderpic.h"
#include "pc/pcexit.h"

namespace {

// keyedpicture: a picture laid over frames colour-keyed, held with the runs of its opaque pixels;
// addedpicture: a picture added to frames, held with the runs of its pixels other than 0;
// maskpicture: a mask, held as the one byte of each pixel that a mask uses (its blue);
// facetexture: a texture the face rasterizers read, laid out as the engine reads it; texture: an
// image read row-major (glows, lens images, the flow's texture).
enum slotkind : uint8_t { workframe, pictureframe, keyedpicture, addedpicture, maskpicture, texture, facetexture };

struct renderrow {
  const char* name;   // the render set's item, or the working frame's name
  slotkind kind;
  uint16_t scenes;    // bit s: scene s holds it
};

constexpr uint16_t in(int s) { return uint16_t(1u << s); }

// The first module switch shows jen1 after scene 5, so scene 5 holds it. bah replaces metal1 as
// the first object texture from scene 6 on.
const renderrow rows[renderpicturecount] = {
    {"workbuffer", workframe, 0x7FE},
    {"renderbuffer", workframe, in(2) | in(5) | in(6) | in(8)},
    {"scratchframe", workframe, in(5)},
    {"flowframe", workframe, in(3)},
    {"sos4", pictureframe, in(1)},
    {"dekor", addedpicture, in(1)},
    {"voxlh", maskpicture, in(2)},
    {"allah", maskpicture, in(2)},
    {"anus", addedpicture, in(2)},
    {"nogsf32", pictureframe, in(3) | in(5)},
    {"grimmy", pictureframe, in(3)},
    {"quis", pictureframe, in(4)},
    {"love1", keyedpicture, in(5)},
    {"love2", keyedpicture, in(5)},
    {"love3", keyedpicture, in(5)},
    {"jen1", pictureframe, in(5)},
    {"jen2", pictureframe, in(6)},
    {"dhcp1", pictureframe, in(7) | in(9)},
    {"dhcp2", pictureframe, in(7) | in(9)},
    {"balle", keyedpicture, in(8)},
    {"balle4", keyedpicture, in(8)},
    {"balle3f", keyedpicture, in(8)},
    {"jen3", pictureframe, in(10)},
    {"metal1", facetexture, in(2)},
    {"caltex5", facetexture, in(2) | in(6) | in(8)},
    {"nogsf", facetexture, in(2) | in(6) | in(8)},
    {"bah", facetexture, in(6) | in(8)},
    {"blured", facetexture, in(5)},
    {"lava2", texture, in(3)},
    {"flare2", texture, in(2) | in(5) | in(6) | in(8)},
    {"flare32", texture, in(2) | in(5) | in(6) | in(8)},
    {"flare", texture, in(2) | in(5) | in(6) | in(8)},
};

// What stopped the making of a set: a buffer the heap refused (its name and size), or the line
// that says why an item's file could not be read.
struct makeproblem {
  const char* refused = nullptr;
  size_t refusedbytes = 0;
  std::string unreadable;
  bool any() const { return refused || !unreadable.empty(); }
};

// What one scene holds beyond another, and what went wrong making it (the first problem stops it).
struct itemset {
  uint32_t* pictures[renderpicturecount] = {};
  // What is made once from a picture as it is read: a keyed or added picture's runs (rowstart,
  // height + 1 entries, the runs, an added one's fourthzero), a mask's bytes.
  void* derived[renderpicturecount] = {};
  uint16_t* maps[2] = {};  // the flow scene's heimap and yomap
  makeproblem problem;
};

struct renderstate {
  int32_t width = 0, height = 0, texels = 256;
  renderlistsize list = {showmaxfaces, showmaxpoints, showmaxdraws};
  texlayout3d layout = texlayout3d::rowmajor;  // of the face textures
  std::string cache;  // the cache folder the set lives in
  std::string dir;    // the set's folder, or while it is made a scene at a time its temporary one
  bool scenebyscene = false;  // the set is being made a scene at a time
  bool open = false;          // from renderbegin to renderend
  itemset held;
};
renderstate state;

// The set being made a scene at a time. It outlives a run: a later run at the same size (a seek
// that starts afresh) goes on with the items made so far.
rendermaking making;

// The next scene's items, made on their own thread while the current scene plays. Only the
// thread touches ahead.items until it is joined; a process ending during a fetch stops it and
// waits for it before the rest goes.
struct fetch {
  int32_t scene = -1;  // the scene fetched; -1: none
  itemset items;
  std::atomic<bool> stop{false};
  std::thread thread;
  ~fetch() {
    stop.store(true);
    if (thread.joinable()) thread.join();
  }
};
fetch ahead;

constexpr const char* mapnames[2] = {"heimap", "yomap"};
constexpr int32_t flowscene = 3;

uint16_t scenebit(int32_t scene) { return scene >= 0 && scene < 16 ? uint16_t(1u << scene) : 0; }

size_t framepixels() { return size_t(state.width) * size_t(state.height); }
// Frames and pictures carry the frames' 1024 bytes of slack after their pixels.
size_t slotbytes(slotkind kind) {
  if (kind == texture || kind == facetexture) return size_t(state.texels) * size_t(state.texels) * 4;
  return framepixels() * 4 + 1024;
}
size_t mapbytes() { return framepixels() * 2; }

template <typename T>
void drop(T*& block) {
  if (!block) return;
  std::free(block);
  block = nullptr;
}

// A mask is held by its bytes alone.
bool holds(const itemset& set, int32_t i) { return set.pictures[i] || set.derived[i]; }

// What a process that runs the show again and again keeps (renderkeep): each item a run lets go,
// for a later run at the same size to take instead of reading, deriving or allocating it again.
// Pictures, masks, runs and maps are only read by the show; a working frame is zeroed again.
struct keptitems {
  std::mutex lock;
  bool on = false;
  int32_t width = 0, height = 0, texels = 0;
  texlayout3d layout = texlayout3d::rowmajor;
  itemset items;
};
keptitems kept;

// Lets item i of set go: into the kept items when they have none (and the set was made whole).
void release(itemset& set, int32_t i) {
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.on && !set.problem.any() && !holds(kept.items, i)) {
      std::swap(kept.items.pictures[i], set.pictures[i]);
      std::swap(kept.items.derived[i], set.derived[i]);
    }
  }
  drop(set.pictures[i]);
  drop(set.derived[i]);
}

void releasemap(itemset& set, int32_t m) {
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.on && !set.problem.any() && !kept.items.maps[m]) std::swap(kept.items.maps[m], set.maps[m]);
  }
  drop(set.maps[m]);
}

// Item i (or map m) from the kept items into set; false when none is kept.
bool takekept(itemset& set, int32_t i) {
  std::lock_guard<std::mutex> hold(kept.lock);
  if (!kept.on || !holds(kept.items, i)) return false;
  std::swap(kept.items.pictures[i], set.pictures[i]);
  std::swap(kept.items.derived[i], set.derived[i]);
  return true;
}

bool takekeptmap(itemset& set, int32_t m) {
  std::lock_guard<std::mutex> hold(kept.lock);
  if (!kept.on || !kept.items.maps[m]) return false;
  std::swap(kept.items.maps[m], set.maps[m]);
  return true;
}

void dropall(itemset& set) {
  for (int32_t i = 0; i < renderpicturecount; i++) release(set, i);
  for (int32_t m = 0; m < 2; m++) releasemap(set, m);
  set.problem = {};
}

// The kept items go unless they were made for this size and layout.
void matchkept(int32_t width, int32_t height, int32_t texels, texlayout3d layout) {
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.width == width && kept.height == height && kept.texels == texels && kept.layout == layout) return;
  for (uint32_t*& p : kept.items.pictures) drop(p);
  for (void*& d : kept.items.derived) drop(d);
  for (uint16_t*& m : kept.items.maps) drop(m);
  kept.width = width;
  kept.height = height;
  kept.texels = texels;
  kept.layout = layout;
}

// Zeroed memory for a buffer: from one 2 MB page up in whole 2 MB pages the kernel is asked to
// back with huge pages, so that a pass through frames and textures far larger than the caches
// does not also miss the address translation cache every 4 KB. Freed with std::free.
constexpr size_t hugepagebytes = size_t(2) << 20;
void* zeroedblock(size_t bytes) {
  if (bytes < hugepagebytes) return std::calloc(bytes, 1);
  const size_t whole = (bytes + hugepagebytes - 1) & ~(hugepagebytes - 1);
  void* block = std::aligned_alloc(hugepagebytes, whole);
  if (!block) return nullptr;
#if defined(MADV_HUGEPAGE)
  madvise(block, whole, MADV_HUGEPAGE);  // only advice: without it the pages are the usual ones
#endif
  std::memset(block, 0, whole);
  return block;
}

// A zeroed buffer in set, or null with the refusal noted there.
void* take(itemset& set, size_t bytes, const char* name) {
  void* block = zeroedblock(bytes);
  if (!block) {
    set.problem.refused = name;
    set.problem.refusedbytes = bytes;
  }
  return block;
}

// A fresh working frame is written before it is read; its pages are taken now, off the frame's
// time, by writing one byte of each (a zero, as calloc left it). A block of huge pages has had
// every byte written by zeroedblock already.
void touch(void* block, size_t bytes) {
  if (bytes >= hugepagebytes) return;
  volatile uint8_t* at = static_cast<volatile uint8_t*>(block);
  for (size_t i = 0; i < bytes; i += 4096) at[i] = 0;
}

// The run cannot go on without what a set failed to make: one line (a file's problem on stderr
// before it), status 1. Printed here, on the show's thread, whichever thread met the problem.
[[noreturn]] void endfor(const makeproblem& p) {
  if (p.refused) {
    std::printf("Not enough memory for the %ix%i %s (%zu bytes).\n", state.width, state.height, p.refused,
                p.refusedbytes);
  } else {
    std::fflush(stdout);
    std::fputs(p.unreadable.c_str(), stderr);
    std::printf("The render set in %s cannot be read; remove the folder to make it again.\n", state.dir.c_str());
  }
  pcexit(1);
}

// The item's file into out; false, with the line that says why, when it cannot be read.
bool readpicture(const renderrow& row, uint32_t* out, std::string& why) {
  const renderitem* item = findrenderitem(row.name);
  if (!item) {
    why = std::string("nordlys: the render set has no ") + row.name + "\n";
    return false;
  }
  int32_t w = 0, h = 0;
  renderitemsize(*item, state.width, state.height, w, h);
  return readrenderpic(renderitempath(state.dir, *item).c_str(), out, w, h, &why);
}

bool readmap(const char* name, uint16_t* out, std::string& why) {
  const renderitem* item = findrenderitem(name);
  if (!item) {
    why = std::string("nordlys: the render set has no ") + name + "\n";
    return false;
  }
  return readrendermap(renderitempath(state.dir, *item).c_str(), out, state.width, state.height, &why);
}

// Makes into into what scene holds and have does not: working frames touched, pictures and maps
// read. Stops at the first problem, which it notes in into, or between two items when asked to.
void makemissing(int32_t scene, const itemset& have, itemset& into, bool touchframes,
                 const std::atomic<bool>* stop = nullptr) {
  const uint16_t bit = scenebit(scene);
  for (int32_t i = 0; i < renderpicturecount; i++) {
    const renderrow& row = rows[i];
    if (!(row.scenes & bit) || holds(have, i) || holds(into, i)) continue;
    if (stop && stop->load()) return;
    const size_t bytes = slotbytes(row.kind);
    if (takekept(into, i)) {
      if (row.kind == workframe) std::memset(into.pictures[i], 0, bytes);
      continue;
    }
    uint32_t* block = static_cast<uint32_t*>(take(into, bytes, row.name));
    if (!block) return;
    into.pictures[i] = block;
    if (row.kind == workframe) {
      if (touchframes) touch(block, bytes);
    } else if (!readpicture(row, block, into.problem.unreadable)) {
      return;
    } else if (row.kind == keyedpicture || row.kind == addedpicture) {
      // Counted first, then found into one block.
      const bool keyed = row.kind == keyedpicture;
      const int32_t w = state.width, h = state.height;
      const int64_t runs = keyed ? findkeyruns(block, w, h, nullptr, nullptr) : findaddruns(block, w, h, nullptr, nullptr, nullptr);
      const size_t bytes = (size_t(h) + 1) * 4 + size_t(runs) * sizeof(pixelrun) + (keyed ? 0 : size_t(h));
      int32_t* index = static_cast<int32_t*>(take(into, bytes, row.name));
      if (!index) return;
      pixelrun* found = reinterpret_cast<pixelrun*>(index + h + 1);
      if (keyed) {
        findkeyruns(block, w, h, index, found);
      } else {
        findaddruns(block, w, h, index, found, reinterpret_cast<uint8_t*>(found + runs));
      }
      into.derived[i] = index;
    } else if (row.kind == maskpicture) {
      // A quarter of the picture's bytes go through memory each time it is applied.
      uint8_t* bytes = static_cast<uint8_t*>(take(into, framepixels() + 1024, row.name));
      if (!bytes) return;
      for (size_t k = 0; k < framepixels(); k++) bytes[k] = uint8_t(block[k] & 0xFFu);
      std::free(block);
      into.pictures[i] = nullptr;
      into.derived[i] = bytes;
    } else if (row.kind == facetexture && state.layout == texlayout3d::tiled) {
      // From 1024 texels a side on the copy starts a huge page: each block is one cache line.
      uint32_t* tiled = static_cast<uint32_t*>(take(into, bytes, row.name));
      if (!tiled) return;
      tiletexture3d(block, tiled, state.texels);
      std::free(block);
      into.pictures[i] = tiled;
    }
  }
  for (int32_t m = 0; m < 2 && scene == flowscene; m++) {
    if (have.maps[m] || into.maps[m]) continue;
    if (stop && stop->load()) return;
    if (takekeptmap(into, m)) continue;
    into.maps[m] = static_cast<uint16_t*>(take(into, mapbytes(), mapnames[m]));
    if (!into.maps[m] || !readmap(mapnames[m], into.maps[m], into.problem.unreadable)) return;
  }
}

// Moves every buffer of from into to where to has none, and frees the rest of from.
void adopt(itemset& to, itemset& from) {
  for (int32_t i = 0; i < renderpicturecount; i++) {
    if (!holds(to, i)) {
      std::swap(to.pictures[i], from.pictures[i]);
      std::swap(to.derived[i], from.derived[i]);
    }
  }
  for (int32_t m = 0; m < 2; m++) {
    if (!to.maps[m]) std::swap(to.maps[m], from.maps[m]);
  }
  dropall(from);
}

// Waits for the fetch in flight, if any, and gives its items to the caller: all of them, or what
// it had made when told to stop (of a fetch whose items will not be used).
int32_t finishfetch(itemset& into, bool stop) {
  if (stop) ahead.stop.store(true);
  if (ahead.thread.joinable()) ahead.thread.join();
  const int32_t scene = ahead.scene;
  into = ahead.items;
  ahead.items = {};
  ahead.scene = -1;
  return scene;
}

constexpr int32_t lastscene = 10;

// Starts making what scene holds beyond what is held now. The held set does not change until the
// next renderprepare, which joins the thread first. While the set is made a scene at a time the
// thread first draws the scene's items not made yet, and once it has read them goes on with the
// later scenes' until it is stopped. It draws on itself alone, leaving the pool to the show.
void startfetch(int32_t scene) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The web page's build without threads makes and reads the next scene's items at its start.
  (void)scene;
  return;
#endif
  ahead.scene = scene;
  ahead.items = {};
  ahead.stop.store(false);
  ahead.thread = std::thread([scene] {
    workalone(true);
    std::string why;  // a failure here is met again, and said, by the scene's own making
    const bool drawing = state.scenebyscene;
    if (drawing && makerenderitems(making, scenebit(scene), nullptr, &ahead.stop, why) != rendermade) return;
    makemissing(scene, state.held, ahead.items, true, &ahead.stop);
    for (int32_t later = scene + 1; drawing && later <= lastscene; later++) {
      if (makerenderitems(making, scenebit(later), nullptr, &ahead.stop, why) != rendermade) return;
    }
  });
}

// The fetch in flight, if any, stopped (a drawing within its band) and joined; its items to into.
int32_t stopfetch(itemset& into) {
  const bool drawing = state.scenebyscene && ahead.thread.joinable();
  if (drawing) drawstop();
  const int32_t scene = finishfetch(into, true);
  if (drawing) drawstopreset();
  return scene;
}

// While the set is made a scene at a time: the items scene holds that are not made yet, on the
// show's thread over the whole pool, the page's bar counting them. A file that cannot be written
// ends the run.
void makescene(int32_t scene) {
  if (!state.scenebyscene || rendermakingleft(making, scenebit(scene)) == 0) return;
  const std::string what = "the pictures for scene " + std::to_string(scene);
  const renderprogress counting{what.c_str()};
  std::string why;
  if (makerenderitems(making, scenebit(scene), &counting, nullptr, why) != rendermade) {
    std::fprintf(stderr, "nordlys: %s\n", why.empty() ? "the pictures were not drawn" : why.c_str());
    pcexit(1);
  }
}

// Once every item is made: the set goes into place whole and is read from there.
void finishscenebyscene() {
  if (!state.scenebyscene || rendermakingleft(making, ~0u) > 0) return;
  std::string why;
  if (!finishrendermaking(making, why)) {
    std::fprintf(stderr, "nordlys: %s\n", why.c_str());
    pcexit(1);
  }
  state.scenebyscene = false;
  state.dir = holdnewrenderset(state.cache, state.width, state.height);
  if (state.dir.empty()) pcexit(1);
}

}  // namespace

namespace {

// One object's arrays at one level.
struct levelarrays {
  int32_t nfaces = 0, npoints = 0;
  int32_t *fa = nullptr, *fb = nullptr, *fc = nullptr;
  float *x = nullptr, *y = nullptr, *z = nullptr, *nx = nullptr, *ny = nullptr, *nz = nullptr, *u = nullptr, *v = nullptr;
};

levelarrays takearrays(const obj3d& o) {
  return {o.nfaces, o.npoints, o.fa, o.fb, o.fc, o.x, o.y, o.z, o.nx, o.ny, o.nz, o.u, o.v};
}

void putarrays(obj3d& o, const levelarrays& a) {
  o.nfaces = a.nfaces;
  o.npoints = a.npoints;
  o.fa = a.fa, o.fb = a.fb, o.fc = a.fc;
  o.x = a.x, o.y = a.y, o.z = a.z;
  o.nx = a.nx, o.ny = a.ny, o.nz = a.nz;
  o.u = a.u, o.v = a.v;
}

constexpr int32_t maxrenderlevels = 8;

// Level 0 is the store's own (taken while another level is in); the coarser ones are owned here.
struct levelstore {
  int32_t levels = 0, objects = 0, frames = 0;
  levelarrays at[maxrenderlevels][maxobjs];
  std::vector<uint8_t> pick;  // [frame * objects + object]
  std::vector<uint16_t> source;
  bool swapped = false;
};
levelstore lod;

[[noreturn]] void levelfault(const std::string& path, const char* why) {
  std::fprintf(stderr, "nordlys: %s: %s\n", path.c_str(), why);
  pcexit(1);
}

}  // namespace

void droprenderlevels() {
  usefinest();
  for (int32_t k = 1; k < lod.levels; k++) {
    for (int32_t i = 0; i < lod.objects; i++) {
      levelarrays& a = lod.at[k][i];
      for (void* p : {static_cast<void*>(a.fa), static_cast<void*>(a.fb), static_cast<void*>(a.fc)}) std::free(p);
      for (float* p : {a.x, a.y, a.z, a.nx, a.ny, a.nz, a.u, a.v}) std::free(p);
      a = {};
    }
  }
  lod.levels = lod.objects = lod.frames = 0;
  lod.pick.clear();
  lod.source.clear();
}

namespace {

// The level table of set, or the run ends with its line.
std::vector<uint8_t> readtable(int32_t set, leveltable& table) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!readleveltable(state.dir, set, bytes, table, why)) {
    std::fprintf(stderr, "nordlys: %s\n", why.c_str());
    pcexit(1);
  }
  return bytes;
}

}  // namespace

void readrenderlevels(int32_t set) {
  droprenderlevels();
  leveltable table;
  const std::vector<uint8_t> b = readtable(set, table);
  const int32_t objects = table.objects, levels = table.levels;
  if (objects > maxobjs || levels > maxrenderlevels) {
    levelfault(renderpickpath(state.dir, set), "a level table of the wrong size");
  }
  // The coarser levels, each read whole and taken out of the store; the finest is read last.
  for (int32_t k = levels - 1; k >= 1; k--) {
    const std::string path = renderlevelpath(state.dir, set, k);
    readobjfile(path.c_str());
    if (numobjs != objects) {
      // Arrays already taken are freed by the next drop; this level's go with the store's.
      levelfault(path, "a level with another count of objects");
    }
    for (int32_t i = 0; i < objects; i++) {
      calcnormals(i);
      lod.at[k][i] = takearrays(objtab[i]);
      putarrays(objtab[i], {});
    }
  }
  freeobjs();
  lod.pick.assign(table.pick.begin(), table.pick.end());
  lod.source = table.source;
  lod.levels = levels;
  lod.objects = objects;
  lod.frames = table.frames;
}

void uselevels(int32_t frame) {
  if (lod.levels < 2 || lod.swapped || numobjs != lod.objects) return;
  frame = std::clamp(frame, int32_t(0), lod.frames - 1);
  const uint8_t* pick = lod.pick.data() + int64_t(frame) * lod.objects;
  for (int32_t i = 0; i < lod.objects; i++) {
    lod.at[0][i] = takearrays(objtab[i]);
    if (pick[i] != 0) putarrays(objtab[i], lod.at[pick[i]][i]);
  }
  lod.swapped = true;
}

std::span<const uint16_t> rendersources() { return lod.source; }

void usefinest() {
  if (!lod.swapped) return;
  for (int32_t i = 0; i < lod.objects; i++) putarrays(objtab[i], lod.at[0][i]);
  lod.swapped = false;
}

void renderbegin(int32_t width, int32_t height, bool scenebyscene) {
  renderend();
  state.width = width;
  state.height = height;
  state.texels = rendertexturesize(height);
  state.layout = texturelayout3d;
  matchkept(state.width, state.height, state.texels, state.layout);
  // Made once per size and generator version into the user's cache; a set already made is
  // checked whole and held for the run.
  const std::string cache = usercachefolder();
  if (cache.empty()) {
    std::fprintf(stderr, "nordlys: no folder for the render sets: set HOME or XDG_CACHE_HOME\n");
    pcexit(1);
  }
  // What was begun at another size is of no more use: its files go, so that they are never kept.
  if (!making.folder.empty() && (making.width != width || making.height != height)) droprendermaking(making);
  state.cache = cache;
  state.scenebyscene = scenebyscene && !rendersetmade(cache, width, height);
  if (state.scenebyscene) {
    std::string why;
    if (!beginrendermaking(making, cache, width, height, why)) {
      if (!why.empty()) std::fprintf(stderr, "nordlys: %s\n", why.c_str());
      pcexit(1);
    }
    // The object sets first: start-up reads the first one, and the list is sized from them.
    const rendermakeresult made = makerenderlevels(making, "the 3D objects for this size", why);
    if (made != rendermade) {
      if (made == renderfailed) std::fprintf(stderr, "nordlys: %s\n", why.c_str());
      pcexit(made == renderstopped ? 130 : 1);
    }
    state.dir = making.folder;
  } else {
    state.dir = openrenderset(cache, width, height, stdout);
    // Stopped while it was drawn: the run ends as an interrupted one does.
    if (state.dir.empty()) pcexit(rendersetinterrupted() ? 130 : 1);
  }
  state.open = true;
  // Sized for the largest frame any set draws, as its level table has it (the levels it picks).
  int64_t need = 0;
  for (int32_t s = 0; s < numshowobjsets; s++) {
    leveltable table;
    readtable(s, table);
    need = std::max(need, table.listentries);
  }
  const int32_t entries = int32_t(std::min<int64_t>(need, INT32_MAX / 8));
  state.list = {std::max(showmaxfaces, entries), std::max(showmaxpoints, entries), showmaxdraws};
}

std::string renderobjectfile(int32_t set) { return renderobjectpath(state.dir, set); }
renderlistsize renderlistcapacity() { return state.list; }

void renderprepare(int32_t scene) {
  const uint16_t bit = scenebit(scene);
  itemset fetched;
  // A fetch still drawing is stopped: what it has not made is made here over the whole pool.
  const int32_t was = state.scenebyscene ? stopfetch(fetched) : finishfetch(fetched, ahead.scene != scene);
  if (was != scene) {
    // Fetched for another scene: of no use here, whatever went wrong making it.
    dropall(fetched);
  } else if (fetched.problem.any()) {
    // The fetch stopped at its first problem: the run ends here, as it would reading it now.
    const makeproblem problem = fetched.problem;
    dropall(fetched);
    endfor(problem);
  }
  // Drop what this scene does not hold, then take over what the fetch made.
  for (int32_t i = 0; i < renderpicturecount; i++) {
    if (!(rows[i].scenes & bit)) release(state.held, i);
  }
  if (scene != flowscene) {
    for (int32_t m = 0; m < 2; m++) releasemap(state.held, m);
  }
  adopt(state.held, fetched);
  // Whatever the fetch did not make is made here, on the scene's own time.
  makescene(scene);
  itemset now;
  makemissing(scene, state.held, now, false);
  const makeproblem problem = now.problem;
  adopt(state.held, now);
  if (problem.any()) endfor(problem);
  finishscenebyscene();
  if (scene >= 1 && scene < lastscene) startfetch(scene + 1);
}

void renderkeep(bool on) {
  {
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.on = on;
  }
  if (!on) matchkept(0, 0, 0, texlayout3d::rowmajor);  // nothing kept matches size 0
}

void renderend() {
  itemset fetched;
  stopfetch(fetched);
  dropall(fetched);
  dropall(state.held);
  droprenderlevels();
  closerenderset();
  state.open = false;
  state.list = {showmaxfaces, showmaxpoints, showmaxdraws};
}

uint32_t* renderpic(renderpicture which) { return which < renderpicturecount ? state.held.pictures[which] : nullptr; }
const uint8_t* rendermask(renderpicture which) {
  if (which >= renderpicturecount || rows[which].kind != maskpicture) return nullptr;
  return static_cast<const uint8_t*>(state.held.derived[which]);
}

pixelruns renderruns(renderpicture which) {
  if (which >= renderpicturecount || (rows[which].kind != keyedpicture && rows[which].kind != addedpicture)) return {};
  const int32_t* index = static_cast<const int32_t*>(state.held.derived[which]);
  if (!index) return {};
  const pixelrun* runs = reinterpret_cast<const pixelrun*>(index + state.height + 1);
  const bool added = rows[which].kind == addedpicture;
  return {index, runs, added ? reinterpret_cast<const uint8_t*>(runs + index[state.height]) : nullptr};
}
const uint16_t* renderheimap() { return state.held.maps[0]; }
const uint16_t* renderyomap() { return state.held.maps[1]; }
int32_t rendertexels() { return state.texels; }
bool renderwhole() { return state.open && !state.scenebyscene; }
