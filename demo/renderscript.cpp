// renderscript: the scene passes at the render size, and the steps of show time they follow.
#include "demo/renderscript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderset.h"
#include "engine/frame3d.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "fx/anysize.h"
#include "fx/effects.h"
#include "fx/supersample.h"
#include "music/music.h"
#include "pc/clock.h"
#include "host/host.h"
#include "pc/memory.h"
#include "pc/pcexit.h"
#include "host/workers.h"
#include "video/present.h"
#include "video/vmode.h"

namespace {

// The scene's steps of show time: the step the scene began at and the last one a frame saw, the
// jitter held since.
struct stepstate {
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
uint8_t* workrows(int32_t height) { return height <= rendermaxheight ? workfourthzero : nullptr; }

// The supersampled 3D frame: times x W by times x H (none at 1).
struct supersampled {
  int32_t times = 1;
  uint32_t* frame = nullptr;
};
supersampled supersampling;

// Each object's mode and texture as the object it stands for draws (render sets with pieces).
uint8_t piecemodes[maxobjs];
texture3d piecetextures[maxobjs];

uint8_t masktable[65536];
int32_t masktablesteps = -1;

uint32_t* pic(renderpicture which) { return which == nopicture ? nullptr : renderpic(which); }

int32_t texelshift() {
  int32_t shift = 0;
  while ((1 << shift) < rendertexels()) shift++;
  return shift;
}

// A per-pixel pass over the frame's rows in bands over the pool (in order with one thread): four a
// thread, so that a thread the system holds up leaves its share to the others instead of making
// the whole frame wait for it.
template <typename passfn>
void inbands(int32_t height, passfn&& pass) {
  const int32_t threads = workerthreads();
  const int32_t bands = threads > 1 ? std::min(threads * 4, height) : 1;
  runworkers(bands, [&](int32_t band) {
    int32_t first = 0, end = 0;
    bandrange(band, bands, height, first, end);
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

// The smear of source (with added's saturating add, when given) into the working frame.
void smearinto(const scenerun& run, const scenepass& pass) {
  const int32_t w = run.width, h = run.height;
  const uint32_t* source = pic(pass.a);
  uint32_t* work = pic(pass.target);
  const int32_t dx = renderacross(pass.value, h), dy = renderdown(1, h);
  if (pass.b == nopicture) {
    inbands(h, [&](int32_t first, int32_t end) { smearsized(source, work, w, h, dx, dy, first, end, workrows(h)); });
    return;
  }
  // The smear and the saturating add in one pass over the frame.
  const uint32_t* added = pic(pass.b);
  const pixelruns addedruns = renderruns(pass.b);
  inbands(h, [&](int32_t first, int32_t end) {
    smearaddsized(source, added, work, w, h, dx, dy, first, end, workrows(h), addedruns.rowstart ? &addedruns : nullptr);
  });
}

// The smear of the cross-fade of a and b into the working frame, in one pass: each band's
// cross-faded pixels pass through a ring of its own in the scratch frame. One band a thread: each
// band also cross-fades the rows its smear reaches above and below it, and the fewer the bands, the
// fewer rows are cross-faded twice. Frames too small to hold the rings take the cross-fade into
// the scratch frame and the smear from there.
void fadesmear(const scenerun& run, const scenepass& pass) {
  const int32_t w = run.width, h = run.height;
  const int64_t pixels = int64_t(w) * h;
  const uint32_t* a = pic(pass.a);
  const uint32_t* b = pic(pass.b);
  uint32_t* scratch = pic(renderscratch);
  uint32_t* work = pic(pass.target);
  const int32_t dx = renderacross(pass.value, h), dy = renderdown(1, h);
  const int64_t ring = crossfaderingpixels(w, h, dx, dy);
  const int64_t fit = ring > 0 ? pixels / ring : 0;
  const int32_t bands = int32_t(std::min<int64_t>({workerthreads(), h, fit}));
  if (bands < 1) {
    crossfade(a, b, scratch, int32_t(pixels), pass.weight);
    inbands(h, [&](int32_t first, int32_t end) { smearsized(scratch, work, w, h, dx, dy, first, end, workrows(h)); });
    return;
  }
  runworkers(bands, [&](int32_t band) {
    int32_t first = 0, end = 0;
    bandrange(band, bands, h, first, end);
    crossfadesmearsized(a, b, pass.weight, scratch + band * ring, work, w, h, dx, dy, first, end, workrows(h));
  });
}

// A keyed picture over the frame: only its opaque runs are read and written.
void overlay(const scenerun& run, const scenepass& pass) {
  const int32_t w = run.width, h = run.height;
  const uint32_t* picture = pic(pass.a);
  uint32_t* destination = pic(pass.target);
  const int32_t offset = renderslide(pass.value, w);
  const pixelruns runs = renderruns(pass.a);
  inbands(h, [&](int32_t first, int32_t end) {
    if (runs.rowstart) {
      overlayrunssized(picture, runs, destination, w, h, offset, first, end);
    } else {
      overlaysized(picture, destination, w, h, offset, first, end);
    }
  });
}

// The 3D frame with the glow and lens images of the render size, over the target or (cleared) on
// a black one: the 3D frame clears each band of rows as it comes to draw it.
void drawobjects(const scenepass& pass) {
  uint32_t* target = pic(pass.target);
  // The lights' marks and the textures' fourth bytes land in the frame.
  if (pass.target == renderwork) forgetworkfourth();
  texture3d textures[3] = {};
  const size_t count = passtextures(pass, pic, textures);
  std::span<const uint8_t> modes = passmodes(pass);
  std::span<const texture3d> texturesnow(textures, count);
  // Pieces draw with the mode and texture of the object they come from.
  const std::span<const uint16_t> from = rendersources();
  if (!from.empty() && from.size() == size_t(numobjs) && from.size() <= size_t(maxobjs)) {
    for (size_t i = 0; i < from.size(); i++) {
      if (!modes.empty()) piecemodes[i] = modes[from[i] % modes.size()];
      if (count > 0) piecetextures[i] = textures[from[i] % count];
    }
    if (!modes.empty()) modes = std::span<const uint8_t>(piecemodes, from.size());
    if (count > 0) texturesnow = std::span<const texture3d>(piecetextures, from.size());
  }
  lenstex1 = pic(renderflare32);
  lenstex2 = pic(renderflare);
  const int32_t n = supersampling.times;
  // Each object at the level this camera frame needs, the store's own again afterwards. The
  // render mode's frames are the page's too: a roll every C library computes alike.
  uselevels(pass.value);
  if (n == 1) {
    drawframe3d(target, pass.value, modes, texturesnow, pic(renderflare2), pass.clear,
                cameraroll::portable);
    usefinest();
    return;
  }
  // Drawn at n times the size over the frame spread n x n (or cleared), then filtered back.
  uint32_t* big = supersampling.frame;
  const int32_t w = xres, h = yres;
  if (!pass.clear) inbands(h, [&](int32_t first, int32_t end) { spreadsized(target, big, w, n, first, end); });
  xres = w * n;
  yres = h * n;
  projxscale = static_cast<float>(yres);
  // Sample (i, j) of a block stands at its place in the pixel: the blocks centre on the pixels.
  projshiftx = 0.5f * static_cast<float>(n - 1);
  projshifty = -projshiftx;
  drawframe3d(big, pass.value, modes, texturesnow, pic(renderflare2), pass.clear,
              cameraroll::portable);
  usefinest();
  projshiftx = projshifty = 0.0f;
  xres = w;
  yres = h;
  projxscale = static_cast<float>(h);
  inbands(h, [&](int32_t first, int32_t end) { boxdownsized(big, target, w, n, first, end); });
}

// Scene 2's trails: the frame darkened by the mask n times (none without a mask) and the added
// picture added, a row at a time while it is in the cache, the add only over its runs (most of it
// is 0). A few steps are the mask itself applied again; a long stall is one pass through a table.
void fadetrails(const scenerun& run, const scenepass& pass) {
  const int32_t w = run.width;
  const int32_t n = pass.steps > 256 ? 256 : int32_t(pass.steps);
  const uint8_t* mask = pass.a == nopicture ? nullptr : rendermask(pass.a);
  if (mask && n > 4 && n != masktablesteps) {
    maskpower(n, masktable);
    masktablesteps = n;
  }
  uint32_t* work = pic(pass.target);
  const uint32_t* added = pic(pass.b);
  const pixelruns runs = renderruns(pass.b);
  inbands(run.height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; y++) {
      const int64_t k = int64_t(y) * w;
      if (mask && n <= 4) {
        mulmaskbytes(mask + k, work + k, w, n);
      } else if (mask) {
        mulmasksteps(mask, work, k, w, masktable);
      }
      if (runs.rowstart) {
        addsatrunsrow(added, runs, work, w, y);
      } else {
        addsatpixels(added + k, work + k, w);
      }
    }
  });
}

// The flow lookup, its cross-fade and the add (when given), in one pass.
void flowmix(const scenerun& run, const scenepass& pass) {
  flowsource flow;
  flow.heimap = renderheimap();
  flow.yomap = renderyomap();
  flow.width = run.width;
  flow.height = run.height;
  flow.texture = pic(renderlava2);
  flow.texshift = texelshift();
  flow.phase = uint32_t(pass.value);
  uint32_t* out = pic(pass.target);
  const uint32_t* over = pic(pass.a);
  const uint32_t* added = pic(pass.b);
  inbands(run.height, [&](int32_t first, int32_t end) { flowmixsized(flow, over, pass.weight, added, out, first, end); });
}

}  // namespace

double rendersteps() { return double(pcclocknow()) * double(pcrefreshrate) / double(pcclockrate); }

int32_t renderacross(int32_t designpixels, int32_t height) {
  return int32_t(std::lround(double(designpixels) * height / 240.0));
}
int32_t renderdown(int32_t designpixels, int32_t height) {
  const int32_t v = int32_t(std::lround(double(designpixels) * height / 200.0));
  return v == 0 && designpixels != 0 ? 1 : v;
}
int32_t renderslide(int32_t designoffset, int32_t width) {
  return int32_t(std::lround(double(designoffset) * width / 320.0));
}

void renderstart(int32_t width, int32_t height, int32_t aa, bool scenebyscene) {
  hostkeepframe();
  forgetworkfourth();
  xres = width;
  yres = height;
  presentdirect = true;
  projxscale = static_cast<float>(height);
  // Tiled face textures: their texels lie close together along every direction a span walks.
  settexturelayout3d(texlayout3d::tiled);
  renderbegin(width, height, scenebyscene);
  supersampling.times = aa >= 2 && aa <= 4 ? aa : 1;
  if (supersampling.times > 1) {
    const size_t bytes = size_t(width) * size_t(height) * size_t(aa * aa) * 4;
    supersampling.frame = static_cast<uint32_t*>(std::calloc(bytes / 4, 4));
    if (!supersampling.frame) {
      std::fprintf(stderr, "nordlys: not enough memory for the %ix%i supersampled 3D frame (%zu bytes)\n", width * aa, height * aa, bytes);
      pcexit(1);
    }
  }
  const renderlistsize list = renderlistcapacity();
  freelist3d();
  initlist3d(list.faces, list.points, list.draws);
  settexturesize3d(rendertexels());
  setspritesize3d(rendertexels());
}

void renderstop() {
  // The host shows the last frame from its buffer until the next present: keep a copy first.
  hostkeepframe();
  renderend();
  std::free(supersampling.frame);
  supersampling = {};
  freelist3d();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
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

void renderscenebegin(int32_t) { steps = {}; }

void renderleavescene() {
  // The next scene redraws or drops the buffer the last frame was shown from, while the idle slot
  // before its first frame shows that frame again.
  hostkeepframe();
}

int32_t renderjitter(int32_t modulus) {
  int64_t n = newsteps();
  // After a long stall only the last numbers matter to the picture; the sequence still moves on.
  for (; n > 0; n--) steps.jitter = nextrandom() % modulus;
  return steps.jitter;
}

int64_t rendertrailsteps() { return newsteps(); }

uint32_t renderflowphase() {
  if (!steps.started) {
    steps.started = true;
    steps.begin = rendersteps();
  }
  // 5 a step, in 1/256: the phase the exact scene reaches frame by frame, between its frames too.
  const double phase = (rendersteps() - steps.begin) * 5.0 * 256.0;
  return uint32_t(int64_t(std::floor(phase)) & 0xFFFF);
}

void renderpass(const scenerun& run, const scenepass& pass) {
  switch (pass.kind) {
    case smearkind: smearinto(run, pass); break;
    case fadesmearkind: fadesmear(run, pass); break;
    case objectskind: drawobjects(pass); break;
    case trailskind: fadetrails(run, pass); break;
    case flowkind: flowmix(run, pass); break;
    case crossfadekind:
      // Not a smear (its fourth bytes are 0, which the smears need not be told).
      if (pass.target == renderwork) forgetworkfourth();
      crossfade(pic(pass.a), pic(pass.b), pic(pass.target), run.width * run.height, pass.weight);
      break;
    case overlaykind: overlay(run, pass); break;
  }
}
