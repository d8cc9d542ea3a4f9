// renderscript: the ten scenes' frames at the render size, stepped by show time.
#include "demo/renderscript.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderset.h"
#include "demo/scenerules.h"
#include "engine/frame3d.h"
#include "engine/store.h"
#include "fx/anysize.h"
#include "fx/effects.h"
#include "music/music.h"
#include "pc/clock.h"
#include "host/host.h"
#include "pc/memory.h"
#include "host/workers.h"
#include "video/present.h"
#include "video/vmode.h"

namespace {

// Per scene: the step the scene began at and the last one a frame saw, the jitter held since.
struct stepstate {
  int32_t scene = 0;
  double begin = 0;
  int64_t laststep = 0;
  int32_t jitter = 0;
  bool started = false;
};
stepstate steps;

// Per row of the working frame: set while all its fourth bytes are known to be 0, which lets the
// smears write it without reading it first (fx/anysize.h). Only the smears set rows; every other
// pass that may leave fourth bytes other than 0 in the working frame clears them all. A frame the
// render set makes anew is all 0, so whatever the rows say holds for it too.
uint8_t workfourthzero[rendermaxheight];
void forgetworkfourth() { std::fill(std::begin(workfourthzero), std::end(workfourthzero), uint8_t{0}); }
uint8_t* workrows() { return yres <= rendermaxheight ? workfourthzero : nullptr; }

uint8_t masktable[65536];
int32_t masktablesteps = -1;
uint8_t ballmodes[maxobjs];
constexpr uint8_t texturedmode[1] = {drawmodetex};
constexpr uint8_t glassmode[1] = {drawmodeglass};

uint16_t pos() { return static_cast<uint16_t>(musicpos); }
uint16_t row() { return static_cast<uint16_t>(musicrow); }
float clock() { return static_cast<float>(framecount); }
int32_t pixels() { return xres * yres; }
uint32_t* pic(renderpicture which) { return renderpic(which); }

int32_t texelshift() {
  int32_t shift = 0;
  while ((1 << shift) < rendertexels()) shift++;
  return shift;
}

// A per-pixel pass over the frame's rows in bands over the pool (in order with one thread): four a
// thread, so that a thread the system holds up leaves its share to the others instead of making
// the whole frame wait for it.
template <typename passfn>
void inbands(passfn&& pass) {
  const int32_t threads = workerthreads();
  const int32_t bands = threads > 1 ? std::min(threads * 4, yres) : 1;
  runworkers(bands, [&](int32_t band) {
    int32_t first = 0, end = 0;
    bandrange(band, bands, yres, first, end);
    pass(first, end);
  });
}

// Whole steps begun since the last frame of the scene (1 for its first frame).
int64_t newsteps() {
  const int64_t now = int64_t(std::floor(rendersteps()));
  if (!steps.started) {
    steps.started = true;
    steps.laststep = now;
    return 1;
  }
  const int64_t n = now - steps.laststep;
  steps.laststep = now;
  return n > 0 ? n : 0;
}

// The smear's jitter: a new random number for every step begun, the last one used.
int32_t jitter(int32_t modulus) {
  int64_t n = newsteps();
  // After a long stall only the last numbers matter to the picture; the sequence still moves on.
  for (; n > 0; n--) steps.jitter = nextrandom() % modulus;
  return steps.jitter;
}

// The smear into the working frame.
void smearscaled(const uint32_t* source, int32_t designoffset) {
  const int32_t dx = renderacross(designoffset), dy = renderdown(1);
  uint32_t* work = pic(renderwork);
  inbands([&](int32_t first, int32_t end) { smearsized(source, work, xres, yres, dx, dy, first, end, workrows()); });
}

// The smear of the cross-fade of a and b into the working frame, in one pass: each band's
// cross-faded pixels pass through a ring of its own in the scratch frame. One band a thread: each
// band also cross-fades the rows its smear reaches above and below it, and the fewer the bands, the
// fewer rows are cross-faded twice. Frames too small to hold the rings take the cross-fade into
// the scratch frame and the smear from there.
void fadesmear(const uint32_t* a, const uint32_t* b, int32_t weight, uint32_t* scratch, int32_t designoffset) {
  uint32_t* work = pic(renderwork);
  const int32_t dx = renderacross(designoffset), dy = renderdown(1);
  const int64_t ring = crossfaderingpixels(xres, yres, dx, dy);
  const int32_t threads = workerthreads();
  const int64_t fit = ring > 0 ? int64_t(pixels()) / ring : 0;
  const int32_t bands = int32_t(std::min<int64_t>({threads, yres, fit}));
  if (bands < 1) {
    crossfade(a, b, scratch, pixels(), weight);
    smearscaled(scratch, designoffset);
    return;
  }
  runworkers(bands, [&](int32_t band) {
    int32_t first = 0, end = 0;
    bandrange(band, bands, yres, first, end);
    crossfadesmearsized(a, b, weight, scratch + band * ring, work, xres, yres, dx, dy, first, end, workrows());
  });
}

// A keyed picture over the frame: only its opaque runs are read and written.
void overlay(renderpicture which, uint32_t* destination, int32_t offset) {
  const uint32_t* picture = pic(which);
  const pixelruns runs = renderruns(which);
  inbands([&](int32_t first, int32_t end) {
    if (runs.rowstart) {
      overlayrunssized(picture, runs, destination, xres, yres, offset, first, end);
    } else {
      overlaysized(picture, destination, xres, yres, offset, first, end);
    }
  });
}

// The 3D frame with the glow and lens images of the render size, over the target or (cleared)
// on a black one: the 3D frame clears each band of rows as it comes to draw it.
enum class backdrop : bool { keep, black };

void draw3dwith(uint32_t* target, int32_t frame, std::span<const uint8_t> modes, std::span<const texture3d> textures,
                backdrop under) {
  lenstex1 = pic(renderflare32);
  lenstex2 = pic(renderflare);
  drawframe3d(target, frame, modes, textures, pic(renderflare2), under == backdrop::black);
}

void draw3d(uint32_t* target, int32_t frame, std::span<const uint8_t> modes, backdrop under) {
  // The first object texture is metal1 until the first module switch, then bah.
  const texture3d first = pic(rendermetal1) ? pic(rendermetal1) : pic(renderbah);
  const texture3d textures[3] = {first, pic(rendercaltex5), pic(rendernogsf)};
  draw3dwith(target, frame, modes, textures, under);
}

// Scene 2's trails: the frame darkened by the mask n times (none without a mask) and add added,
// a row at a time while it is in the cache, add only over its runs (most of it is 0). A few steps
// are the mask itself applied again; a long stall is one pass through a table.
void fadetrails(const uint8_t* mask, renderpicture add, uint32_t* work, int32_t n) {
  if (mask && n > 4 && n != masktablesteps) {
    maskpower(n, masktable);
    masktablesteps = n;
  }
  const uint32_t* added = pic(add);
  const pixelruns runs = renderruns(add);
  inbands([&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; y++) {
      const int64_t k = int64_t(y) * xres;
      if (mask && n <= 4) {
        mulmaskbytes(mask + k, work + k, xres, n);
      } else if (mask) {
        mulmasksteps(mask, work, k, xres, masktable);
      }
      if (runs.rowstart) {
        addsatrunsrow(added, runs, work, xres, y);
      } else {
        addsatpixels(added + k, work + k, xres);
      }
    }
  });
}

// Scene 2's picture over the last one for a camera frame, a music position and the steps begun.
void ballpicture(int32_t camera, uint16_t p, uint16_t r, int64_t n) {
  for (int32_t i = 0; i < numobjs && i < maxobjs; i++) {
    ballmodes[i] = objtab[i].altmode ? drawmodeglass : drawmodeshade;
  }
  const size_t count = numobjs > 0 ? size_t(numobjs < maxobjs ? numobjs : maxobjs) : 0;
  uint32_t* work = pic(renderwork);
  // The lights' marks and the textures' fourth bytes land in the frame.
  forgetworkfourth();
  draw3d(work, camera, std::span(ballmodes, count), backdrop::keep);
  // The trails fade once per step of show time, whatever the frame rate.
  if (n > 0) {
    const int32_t k = n > 256 ? 256 : int32_t(n);
    // At most one of the masks: the first half of a pattern row or, from position 5, the second.
    const uint8_t* mask = r < 32 ? rendermask(rendervoxlh) : p > 4 && r > 32 ? rendermask(renderallah) : nullptr;
    fadetrails(mask, renderanus, work, k);
  }
}

void ballframe() {
  const int32_t camera = cameraframe(clock(), trackframes);
  const int64_t n = newsteps();
  ballpicture(camera, pos(), row(), n);
  showframe(pic(renderwork));
}

void titleframe(int32_t jitter) {
  // The smear and the decoration's saturating add, in one pass over the frame.
  const uint32_t* source = pic(rendersos4);
  const uint32_t* dekor = pic(renderdekor);
  const pixelruns dekorruns = renderruns(renderdekor);
  uint32_t* work = pic(renderwork);
  const int32_t dx = renderacross(jitter), dy = renderdown(1);
  inbands([&](int32_t first, int32_t end) {
    smearaddsized(source, dekor, work, xres, yres, dx, dy, first, end, workrows(),
                  dekorruns.rowstart ? &dekorruns : nullptr);
  });
}

// A fast-forward's skipped frames of scene 1 (the last one's jitter) and scene 2 (their inputs)
// that the next drawn frame of scene 2 builds on.
struct ballinput {
  int32_t camera;
  uint16_t pos, row;
  int64_t steps;
};
constexpr size_t maxchain = 65536;
struct chainlog {
  bool titlelogged = false;
  int32_t titlejitter = 0;
  size_t count = 0;
  ballinput balls[maxchain];
};
chainlog chain;

void drawchain() {
  if (chain.titlelogged) titleframe(chain.titlejitter);
  for (size_t i = 0; i < chain.count; i++) {
    ballpicture(chain.balls[i].camera, chain.balls[i].pos, chain.balls[i].row, chain.balls[i].steps);
  }
  chain.titlelogged = false;
  chain.count = 0;
}

void flowsceneframe() {
  if (!steps.started) {
    steps.started = true;
    steps.begin = rendersteps();
  }
  flowsource flow;
  flow.heimap = renderheimap();
  flow.yomap = renderyomap();
  flow.width = xres;
  flow.height = yres;
  flow.texture = pic(renderlava2);
  flow.texshift = texelshift();
  // 5 a step, in 1/256: the phase the exact scene reaches frame by frame, between its frames too.
  const double phase = (rendersteps() - steps.begin) * 5.0 * 256.0;
  flow.phase = uint32_t(int64_t(std::floor(phase)) & 0xFFFF);
  // The lookup, its cross-fade with nogsf32 and grimmy's add in the first half of each pattern
  // row, in one pass.
  uint32_t* out = pic(renderflow);
  const uint32_t* nogsf32 = pic(rendernogsf32);
  const uint32_t* grimmy = row() < 32 ? pic(rendergrimmy) : nullptr;
  inbands([&](int32_t first, int32_t end) { flowmixsized(flow, nogsf32, 90, grimmy, out, first, end); });
  showframe(out);
}

void loveoverlay() {
  enum rowtest : uint8_t { firsthalf, secondhalf, anyrow };
  struct loverow {
    uint16_t pos;
    rowtest rows;
    renderpicture picture;
  };
  static const loverow rows[] = {
      {15, firsthalf, renderlove1}, {15, secondhalf, renderlove2}, {16, anyrow, renderlove3},
      {17, firsthalf, renderlove1}, {17, secondhalf, renderlove2}, {18, anyrow, renderlove3},
  };
  for (const loverow& test : rows) {
    if (pos() != test.pos) continue;
    const uint16_t r = row();
    const bool rowfits = test.rows == anyrow || (test.rows == firsthalf ? r < 32 : r > 32);
    if (rowfits) overlay(test.picture, pic(renderwork), 0);
  }
}

void yoframe() {
  uint32_t* render = pic(renderrender);
  const texture3d blured[1] = {pic(renderblured)};
  draw3dwith(render, cameraframe(double(clock()) * 0.5, trackframes), texturedmode, blured, backdrop::black);
  fadesmear(pic(rendernogsf32), render, 160, pic(renderscratch), jitter(20));
  loveoverlay();
  showframe(pic(renderwork));
}

void strframe() {
  uint32_t* render = pic(renderrender);
  draw3d(render, cameraframe(clock(), trackframes), glassmode, backdrop::black);
  forgetworkfourth();  // not a smear (its fourth bytes are 0, which the smears need not be told)
  crossfade(pic(renderjen2), render, pic(renderwork), pixels(), swingweight(clock()));
  showframe(pic(renderwork));
}

void flashframe() {
  if (row() % 32 < 16) showframe(pic(renderdhcp1));
  if (row() % 32 > 16) showframe(pic(renderdhcp2));
}

void yomanframe() {
  uint32_t* render = pic(renderrender);
  draw3d(render, loopframe(pcpeek32(pcbiosticks), trackframes), texturedmode, backdrop::black);
  const uint16_t p = pos();
  int32_t offset = 0;
  if (balleoffset(p, row(), offset)) {
    const renderpicture picture = p <= 6 ? renderballe : p <= 8 ? renderballe4 : renderballe3f;
    overlay(picture, render, renderslide(offset));
  }
  showframe(render);
}

}  // namespace

double rendersteps() { return double(pcclocknow()) * double(pcrefreshrate) / double(pcclockrate); }

int32_t renderacross(int32_t designpixels) { return int32_t(std::lround(double(designpixels) * yres / 240.0)); }
int32_t renderdown(int32_t designpixels) {
  const int32_t v = int32_t(std::lround(double(designpixels) * yres / 200.0));
  return v == 0 && designpixels != 0 ? 1 : v;
}
int32_t renderslide(int32_t designoffset) { return int32_t(std::lround(double(designoffset) * xres / 320.0)); }

void renderstart(int32_t width, int32_t height) {
  hostkeepframe();
  forgetworkfourth();
  xres = width;
  yres = height;
  presentdirect = true;
  projxscale = static_cast<float>(height);
  // Tiled face textures: their texels lie close together along every direction a span walks.
  settexturelayout3d(texlayout3d::tiled);
  renderbegin(width, height);
  settexturesize3d(rendertexels());
  setspritesize3d(rendertexels());
}

void renderstop() {
  // The host shows the last frame from its buffer until the next present: keep a copy first.
  hostkeepframe();
  renderend();
  // The exact show's lens images, which start-up set.
  lenstex1 = flare32tex;
  lenstex2 = flaretex;
  setspritesize3d(256);
  settexturesize3d(256);
  settexturelayout3d(texlayout3d::rowmajor);
  projxscale = 0.0f;
  presentdirect = false;
  xres = 320;
  yres = 200;
}

void renderscenebegin(int32_t scene) {
  steps = {};
  steps.scene = scene;
}

const uint32_t* renderinterlude() { return pic(renderjen1); }

void renderleavescene() {
  // The next scene redraws or drops the buffer the last frame was shown from, while the idle slot
  // before its first frame shows that frame again.
  hostkeepframe();
  // Scene 1's pictures go with its set: its last skipped frame is drawn while they are there.
  if (chain.titlelogged) titleframe(chain.titlejitter);
  chain.titlelogged = false;
}

void renderdrawnframe(int32_t scene) {
  if (scene == 2) drawchain();
  chain.titlelogged = false;
  chain.count = 0;
}

bool renderskipframe(int32_t scene) {
  if (scene != 1 && scene != 2) chain.titlelogged = false, chain.count = 0;
  switch (scene) {
    case 1:
      chain.titlelogged = true;
      chain.count = 0;
      chain.titlejitter = jitter(20);
      showframe(pic(renderwork));
      return true;
    case 2: {
      if (chain.count == maxchain) drawchain();
      const int32_t camera = cameraframe(static_cast<float>(framecount), trackframes);
      const int64_t n = newsteps();
      chain.balls[chain.count++] = {camera, pos(), row(), n};
      showframe(pic(renderwork));
      return true;
    }
    case 3:
      if (!steps.started) {
        steps.started = true;
        steps.begin = rendersteps();
      }
      showframe(pic(renderflow));
      return true;
    case 4:
      jitter(10);
      showframe(pic(renderwork));
      return true;
    case 5:
      jitter(20);
      showframe(pic(renderwork));
      return true;
    case 6: showframe(pic(renderwork)); return true;
    case 8: showframe(pic(renderrender)); return true;
    default: return false;
  }
}

void rendersceneframe(int32_t scene) {
  switch (scene) {
    case 1:
      titleframe(jitter(20));
      showframe(pic(renderwork));
      break;
    case 2: ballframe(); break;
    case 3: flowsceneframe(); break;
    case 4:
      smearscaled(pic(renderquis), jitter(10));
      showframe(pic(renderwork));
      break;
    case 5: yoframe(); break;
    case 6: strframe(); break;
    case 7:
    case 9: flashframe(); break;
    case 8: yomanframe(); break;
    case 10: showframe(pic(renderjen3)); break;
    default: break;
  }
}
