// assets: the demo's buffers, their sizes and creation order, and the picture, map and object loaders.
#include "demo/assets.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <string>

#include "demo/rendermode.h"
#include "demo/renderset.h"
#include "engine/normals.h"
#include "engine/showsetup.h"
#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "image/bmp.h"
#include "image/rescale.h"
#include "pc/console.h"
#include "pc/pcexit.h"
#include "video/vmode.h"

// Global pointers start null, and createbuffer fills each one with a zeroed heap block and records
// the pointer's address, which is how freeassets later releases the blocks and nulls the globals.
// The loaders walk constant tables of file name, destination and size, decoding each picture
// through the shared bmpbuffer. Order matters: map and picture buffers must exist before a load,
// createframes needs the final xres and yres, and rescalepictures needs both loaded pictures and
// created frames. A failed allocation or open prints its message and ends the run through pcexit,
// so callers get no error code to check.
uint32_t* objtex[4];
uint32_t* bluredtex;
uint32_t* lookuptex;
uint32_t* lightflaretex;
uint32_t* flare32tex;
uint32_t* flaretex;
uint32_t* voxlhtex;
uint32_t* anuspic;
uint32_t* jen1pic;
uint32_t* jen2pic;
uint32_t* jen3pic;
uint32_t* nogsf32pic;
uint32_t* grimmypic;
uint32_t* sos4pic;
uint32_t* dekorpic;
uint32_t* quispic;
uint32_t* allahpic;
uint32_t* love1pic;
uint32_t* love2pic;
uint32_t* love3pic;
uint32_t* ballepic;
uint32_t* balle3fpic;
uint32_t* balle4pic;
uint8_t* heimap;
uint8_t* yomap;
uint8_t* bmpbuffer;
uint32_t* flowframe;
uint32_t* nogsf32frame;
uint32_t* renderbuffer;
uint32_t* scratchframe;
uint32_t* voxlhframe;
uint32_t* sos4frame;
uint32_t* dekorframe;
uint32_t* grimmyframe;
uint32_t* jen1frame;
uint32_t* jen2frame;
uint32_t* jen3frame;
uint32_t* workbuffer;
float sinetab[256];
int32_t picturesread = 0;

namespace {

constexpr size_t texturebytes = 256 * 256 * 4;          // 262144
// A balle picture has 320 x 200 x 4 = 256000 bytes of pixels, so its slot of this size keeps 6148
// bytes behind them.
constexpr size_t slottedbytes = texturebytes + 4;       // 262148: objtex, balle pictures, flowframe
constexpr size_t tallpicbytes = 320 * 240 * 4;          // 307200
constexpr size_t widepicbytes = 320 * 200 * 4;          // 256000
constexpr size_t frameslack = 1024;
constexpr size_t designframebytes = widepicbytes + frameslack;  // 257024

// Creations left until the refused one; 0 means off.
int32_t failcountdown = 0;

// Every buffer the driver has created, so that freeassets can release them all.
void** created[64];
// Entries below this index are the live ones; their order carries no meaning.
int32_t numcreated = 0;

// The last entry fills the gap: removing index 1 of 5 moves entry 4 to index 1 and leaves 4. A
// slot that is not listed changes nothing.
void forgetslot(void** slot) {
  for (int32_t i = 0; i < numcreated; i++) {
    if (created[i] == slot) {
      created[i] = created[--numcreated];
      return;
    }
  }
}

// Creates one zeroed buffer of bytes into slot. A slot still holding a buffer of an earlier run
// that ended early (tests run several in one process) is released first.
template <typename T>
void createbuffer(T*& slot, size_t bytes, const char* name) {
  // The list keeps the address of the global, not of the block, so that freeassets can null the
  // global too.
  void** raw = reinterpret_cast<void**>(&slot);
  // Without dropping the old entry, a repeated start-up would list its slots twice: 41 buffers a
  // run would pass the 64 entries during the second.
  if (slot) {
    std::free(slot);
    slot = nullptr;
    forgetslot(raw);
  }
  bool refuse = false;
  // The count moves only while armed: from 3 it goes 2, 1, 0, the third creation is refused, and
  // later ones pass again.
  if (failcountdown > 0) refuse = (--failcountdown == 0);
  void* block = refuse ? nullptr : std::calloc(bytes, 1);
  // A full list counts as a refusal, which keeps the store into created within bounds. The block
  // may be null here, which free accepts. The lines after pcexit rely on it not returning.
  if (!block || numcreated == int32_t(std::size(created))) {
    std::free(block);
    std::printf("Not enough memory for the buffer %s (%zu bytes).\n", name, bytes);
    pcexit(1);
  }
  slot = static_cast<T*>(block);
  created[numcreated++] = raw;
}

// The destination is the address of the global pointer, because the table is built before any
// buffer exists; loadrows reads the pointer at load time.
struct picturerow {
  const char* file;
  uint32_t** into;
  int32_t w, h;
};

// Rows 1 to 8 of the reading order, before the display is set. lava and caltex2 are read although
// later rows overwrite them: a missing one still ends the run.
const picturerow texturerows[] = {
    {"lava.bmp", &objtex[0], 256, 256},    {"caltex5.bmp", &objtex[1], 256, 256},
    {"caltex2.bmp", &objtex[2], 256, 256}, {"lava.bmp", &objtex[3], 256, 256},
    {"metal1.bmp", &objtex[0], 256, 256},  {"blured.bmp", &bluredtex, 256, 256},
    {"caltex5.bmp", &objtex[1], 256, 256}, {"nogsf.bmp", &objtex[2], 256, 256},
};

// Rows 9 to 24, after the display is set and before the raw maps.
const picturerow picturerows[] = {
    {"flare2.bmp", &lightflaretex, 256, 256}, {"flare32.bmp", &flare32tex, 256, 256},
    {"flare.bmp", &flaretex, 256, 256},       {"anus.bmp", &anuspic, 320, 240},
    {"voxlh.bmp", &voxlhtex, 256, 256},       {"sos4.bmp", &sos4pic, 320, 200},
    {"dekor.bmp", &dekorpic, 320, 200},       {"quis.bmp", &quispic, 320, 200},
    {"allah.bmp", &allahpic, 320, 200},       {"jen1.bmp", &jen1pic, 320, 240},
    {"balle.bmp", &ballepic, 320, 200},       {"balle3f.bmp", &balle3fpic, 320, 200},
    {"balle4.bmp", &balle4pic, 320, 200},     {"love1.bmp", &love1pic, 320, 200},
    {"love2.bmp", &love2pic, 320, 200},       {"love3.bmp", &love3pic, 320, 200},
};

// Rows 27 to 31, after the raw maps and sinetab.
const picturerow lastpicturerows[] = {
    {"lava2.bmp", &lookuptex, 256, 256},    {"nogsf32.bmp", &nogsf32pic, 320, 240},
    {"grimmy.bmp", &grimmypic, 320, 240},   {"jen2.bmp", &jen2pic, 320, 240},
    {"jen3.bmp", &jen3pic, 320, 240},
};

// w and h are the size of the source picture; the target size is xres x yres for every row.
struct rescalerow {
  uint32_t** picture;
  uint32_t** frame;
  int32_t w, h;
};

// Eight of these frames come from createframes, whose renderbuffer and workbuffer get no picture;
// the ninth, nogsf32frame, comes from createpicturebuffers.
const rescalerow rescalerows[] = {
    {&jen3pic, &jen3frame, 320, 240},     {&anuspic, &scratchframe, 320, 240},
    {&voxlhtex, &voxlhframe, 256, 256},   {&sos4pic, &sos4frame, 320, 200},
    {&dekorpic, &dekorframe, 320, 200},   {&nogsf32pic, &nogsf32frame, 320, 240},
    {&grimmypic, &grimmyframe, 320, 240}, {&jen1pic, &jen1frame, 320, 240},
    {&jen2pic, &jen2frame, 320, 240},
};

// What a process that runs the show again and again keeps (assetskeep). The n-th picture a run
// reads is the n-th of every run, from the same file into a bmpbuffer in the same state (a file
// leaves the buffer's bytes past its own as they were), so the picture and the buffer after it are
// the same each time. The nine rescaled frames follow from the pictures and the frame size.
struct keptpicture {
  std::string name;
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> bmp;  // bmpbuffer after the read
};
constexpr size_t maxkeptpictures = 64;
struct keptassets {
  bool on = false;
  std::vector<keptpicture> pictures;
  bool bmpbehind = false;  // bmpbuffer does not hold what the last picture read left in it
  int32_t framex = 0, framey = 0;
  std::vector<std::vector<uint32_t>> frames;  // one a rescale row, xres x yres
};
keptassets kept;

// Rows load strictly in table order, so where two share a destination the later picture stays.
void loadrows(const picturerow* rows, size_t count) {
  for (size_t i = 0; i < count; i++) loadpic(rows[i].file, *rows[i].into, rows[i].w, rows[i].h);
}

}  // namespace

// Counting starts with the next createbuffer call: 4 set just before createmapbuffers lets its
// three buffers pass and refuses objtex[0]. Zero or a negative number disarms the hook.
void failassetallocation(int32_t n) { failcountdown = n > 0 ? n : 0; }

void resetassets() {
  picturesread = 0;
  kept.bmpbehind = false;
}

void assetskeep(bool on) { kept = keptassets{on, {}, false, 0, 0, {}}; }

void createmapbuffers() {
  createbuffer(heimap, rawmapsize, "heimap");
  createbuffer(yomap, rawmapsize, "yomap");
  createbuffer(lookuptex, texturebytes, "lookuptex");
}

void createpicturebuffers() {
  static const char* const objtexnames[4] = {"objtex[0]", "objtex[1]", "objtex[2]", "objtex[3]"};
  for (int i = 0; i < 4; i++) createbuffer(objtex[i], slottedbytes, objtexnames[i]);
  createbuffer(bluredtex, texturebytes, "bluredtex");
  createbuffer(lightflaretex, texturebytes, "lightflaretex");
  createbuffer(flare32tex, texturebytes, "flare32tex");
  createbuffer(flaretex, texturebytes, "flaretex");
  createbuffer(voxlhtex, texturebytes, "voxlhtex");
  createbuffer(anuspic, tallpicbytes, "anuspic");
  createbuffer(jen1pic, tallpicbytes, "jen1pic");
  createbuffer(jen2pic, tallpicbytes, "jen2pic");
  createbuffer(jen3pic, tallpicbytes, "jen3pic");
  createbuffer(nogsf32pic, tallpicbytes, "nogsf32pic");
  createbuffer(grimmypic, tallpicbytes, "grimmypic");
  createbuffer(sos4pic, widepicbytes, "sos4pic");
  createbuffer(dekorpic, widepicbytes, "dekorpic");
  createbuffer(quispic, widepicbytes, "quispic");
  createbuffer(allahpic, widepicbytes, "allahpic");
  createbuffer(love1pic, widepicbytes, "love1pic");
  createbuffer(love2pic, widepicbytes, "love2pic");
  createbuffer(love3pic, widepicbytes, "love3pic");
  createbuffer(ballepic, slottedbytes, "ballepic");
  createbuffer(balle3fpic, slottedbytes, "balle3fpic");
  createbuffer(balle4pic, slottedbytes, "balle4pic");
  // Each loadpic overwrites this one buffer, so a file's bytes last only until the next picture is
  // read.
  createbuffer(bmpbuffer, bmpbuffersize, "bmpbuffer");
  createbuffer(flowframe, slottedbytes, "flowframe");
  // Sized before the display is set, with the 320 x 200 that xres and yres hold until then.
  createbuffer(nogsf32frame, designframebytes, "nogsf32frame");
}

void createframes() {
  // A negative size counts as 0, as it would otherwise turn into a huge size_t. 320 x 200 gives
  // 256000 + 1024 = 257024 bytes, the same as designframebytes.
  const size_t bytes = size_t(xres > 0 ? xres : 0) * size_t(yres > 0 ? yres : 0) * 4 + frameslack;
  createbuffer(renderbuffer, bytes, "renderbuffer");
  createbuffer(scratchframe, bytes, "scratchframe");
  createbuffer(voxlhframe, bytes, "voxlhframe");
  createbuffer(sos4frame, bytes, "sos4frame");
  createbuffer(dekorframe, bytes, "dekorframe");
  createbuffer(grimmyframe, bytes, "grimmyframe");
  createbuffer(jen1frame, bytes, "jen1frame");
  createbuffer(jen2frame, bytes, "jen2frame");
  createbuffer(jen3frame, bytes, "jen3frame");
  createbuffer(workbuffer, bytes, "workbuffer");
}

// A second call finds an empty list and does nothing. Copies of these pointers held elsewhere are
// not cleared, so shutdown nulls lenstex1 and lenstex2 itself.
void freeassets() {
  for (int32_t i = 0; i < numcreated; i++) {
    std::free(*created[i]);
    *created[i] = nullptr;
  }
  numcreated = 0;
}

void loadpic(const char* name, uint32_t* dst, int32_t w, int32_t h) {
  const size_t n = size_t(picturesread);
  const size_t pixels = size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0);
  if (kept.on && n < kept.pictures.size()) {
    keptpicture& k = kept.pictures[n];
    if (k.name == name && k.w == w && k.h == h) {
      picturesread++;
      std::memcpy(dst, k.pixels.data(), pixels * 4);
      kept.bmpbehind = true;
      return;
    }
    kept.pictures.resize(n);  // another order from here on: read again
    kept.frames.clear();
  }
  if (kept.bmpbehind) {
    // The buffer as the last picture read left it.
    if (n > 0) std::memcpy(bmpbuffer, kept.pictures[n - 1].bmp.data(), bmpbuffersize);
    kept.bmpbehind = false;
  }
  if (readbmp(name, bmpbuffer, bmpbuffersize) != 0) {
    const int err = errno;
    std::printf("COuLDn'T finD ThA FiLeZ\n");
    pcfilereason(name, err);
    // A show that stops here has failed: status 1, so that a script can tell.
    pcexit(1);
  }
  picturesread++;
  bmptopic(bmpbuffer, dst, w, h);
  if (kept.on && n == kept.pictures.size() && n < maxkeptpictures) {
    kept.pictures.push_back({name, w, h, std::vector<uint32_t>(dst, dst + pixels),
                             std::vector<uint8_t>(bmpbuffer, bmpbuffer + bmpbuffersize)});
  }
}

int32_t readobjset(const char* objectfile, const char* trackfile) {
  readobjfile(objectfile);
  const int32_t frames = readtjafile(trackfile);
  // The loop covers all objects the store counts once both files are read.
  for (int32_t i = 0; i < numobjs; i++) calcnormals(i);
  return frames;
}

int32_t readshowset(int32_t set) {
  if (renderactive()) readrenderlevels(set);
  const std::string objects = renderactive() ? renderobjectfile(set) : std::string(showobjsets[set].objfile);
  return readobjset(objects.c_str(), showobjsets[set].trackfile);
}

// Needs the buffers of createmapbuffers. At most 64000 bytes are taken from each file; anything
// beyond is ignored.
void readrawmaps() {
  // Both maps are opened before either is read.
  std::FILE* heifile = std::fopen("cpix.hei", "rb");
  if (!heifile) {
    const int err = errno;
    std::printf("raw file not found\n");
    pcfilereason("cpix.hei", err);
    pcexit(1);
  }
  std::FILE* yofile = std::fopen("cpix.yo", "rb");
  if (!yofile) {
    // Saved before fclose, which may change errno too.
    const int err = errno;
    std::fclose(heifile);
    std::printf("raw file not found\n");
    pcfilereason("cpix.yo", err);
    pcexit(1);
  }
  // A short file leaves the rest of its map as it was (zero from creation).
  const size_t heibytes = std::fread(heimap, 1, rawmapsize, heifile);
  const size_t yobytes = std::fread(yomap, 1, rawmapsize, yofile);
  (void)heibytes;
  (void)yobytes;
  std::fclose(heifile);
  std::fclose(yofile);
}

// One full sine turn over 256 entries: k = 0 gives 100, 64 gives 200, 192 gives 0, and entry 255
// leads smoothly back to entry 0.
void makesinetab() {
  constexpr double pi = 3.141592653589793;
  for (int k = 0; k < 256; k++) sinetab[k] = static_cast<float>(100.0 + 100.0 * std::sin(k * pi / 128.0));
}

void loadtextures() { loadrows(texturerows, std::size(texturerows)); }

// The sequence also decides which missing file is reported first: a missing raw map ends the run
// before lava2.bmp is tried.
void loadpictures() {
  loadrows(picturerows, std::size(picturerows));
  readrawmaps();
  makesinetab();
  loadrows(lastpicturerows, std::size(lastpicturerows));
}

void rescalepictures() {
  const size_t pixels = size_t(xres > 0 ? xres : 0) * size_t(yres > 0 ? yres : 0);
  const bool same = kept.on && kept.framex == xres && kept.framey == yres && !kept.frames.empty() &&
                    size_t(picturesread) <= kept.pictures.size();
  if (same) {
    for (size_t i = 0; i < std::size(rescalerows); i++) std::memcpy(*rescalerows[i].frame, kept.frames[i].data(), pixels * 4);
    return;
  }
  for (const rescalerow& row : rescalerows) rescalepic(*row.picture, *row.frame, row.w, row.h, xres, yres);
  if (!kept.on) return;
  kept.framex = xres;
  kept.framey = yres;
  kept.frames.clear();
  for (const rescalerow& row : rescalerows) kept.frames.emplace_back(*row.frame, *row.frame + pixels);
}
