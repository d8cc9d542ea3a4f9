// entry: start-up in its designed order, the scene script, and shutdown.
#include "demo/entry.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderscript.h"
#include "demo/script.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/machine.h"
#include "pc/pcexit.h"
#include "host/playstats.h"
#include "video/present.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

constexpr int32_t designxres = 320;
constexpr int32_t designyres = 200;

}  // namespace

void demostartup(const rendersetting& render, bool music) {
  const bool rendering = rendersized(render);
  createmapbuffers();
  if (music) {
    initsound();
    detectsound();
    loadplaying("absf.xm");
  }
  loadscale = showobjsets[0].loadscale;
  createpicturebuffers();
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  std::printf("Hei, no kj0rer vi !\n");
  trackframes = readobjset(showobjsets[0].objfile, showobjsets[0].trackfile);
  loadtextures();
  // The render mode reads vmode.cfg as designed, but its size, depth and doubling do not apply.
  if (!rendering) checkrendersize("vmode.cfg");
  initvideo("vmode.cfg");
  if (rendering) {
    // The exact set, which the render set is made from, is read at the design's size.
    xres = designxres;
    yres = designyres;
  }
  loadpictures();
  // drawfront and drawback keep their start values 1 and 0: one winding outside mode 10.
  maketables();
  createframes();
  rescalepictures();
  lenstex1 = flare32tex;
  lenstex2 = flaretex;
  focal = showfocal;
  zoffset = showzoffset;
  // Objects 1, 2 and 3 of the ball set are the glass ones.
  if (rendering) {
    renderstart(render.width, render.height, render.aa, render.scenebyscene);
    trackframes = readshowset(0);
  }
  for (int32_t i = 1; i <= 3 && i < numobjs; i++) objtab[i].altmode = 1;
  // The music starts after all loading.
  if (music) startplaying();
}

void demoshutdown() {
  if (presentdirect) renderstop();
  closevideo();
  dropplaying();
  removeframeclocks();
  freeobjs();
  freelist3d();
  freetrack(0);
  // The engine kept the lens images for the run; they go with the buffers.
  lenstex1 = nullptr;
  lenstex2 = nullptr;
  freeassets();
}

bool playsrendersize(int32_t renderwidth, int32_t renderheight) {
  return renderwidth == designxres && renderheight == designyres;
}

void checkrendersize(const char* configname) {
  if (readvmodecfg(configname) != 0) return;
  if (playsrendersize(xres, yres)) return;
  std::printf("%s: a render size of %ix%i is not supported; the demo renders at 320x200 "
              "(a 320x200 mode, or 640x400 with pixel doubling)\n",
              configname, xres, yres);
  pcexit(1);
}

void resetdemo() {
  resetrandom();
  resetassets();
  resetscript();
}

int32_t rundemo(const rendersetting& render) {
  resetdemo();
  demostartup(render);
  runscript();
  demoshutdown();
  return 0;
}

int32_t enterdatadir(const demooptions& options) {
  if (options.data.empty()) return 0;
  if (chdir(options.data.c_str()) != 0) {
    std::fprintf(stderr, "nordlys: cannot open the data directory %s (%s)\n", options.data.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

namespace {

// A played run where no key can come (no window, no terminal) ends as a recording does: the final
// picture held for finalseconds, and a scene whose end the module never reaches ended at once.
struct keylesshold {
  uint64_t holdticks = 0;
  uint64_t holdend = 0;
  bool holding = false, pressed = false;
};
keylesshold keyless;

void keylesshook(const uint32_t*, int32_t, int32_t, uint64_t) {
  if (keyless.pressed) return;
  if (stalledscene != 0) {
    keyless.pressed = true;
    pckeypress();
    return;
  }
  if (demoscene == 10 && !keyless.holding) {
    keyless.holding = true;
    keyless.holdend = pcclocknow() + keyless.holdticks;
  }
  if (keyless.holding && pcclocknow() >= keyless.holdend) {
    keyless.pressed = true;
    pckeypress();
  }
}

}  // namespace

int32_t playdemo(const demooptions& options) {
  if (const int32_t status = enterdatadir(options); status != 0) return status;
  pcclockinit(pcclockreal);
  pcreset();
  hostoptions host = options.host;
  const rendersetting render = renderhost(host, options.render, 0);
  hostopen(host);
  playstatsreset();
  const bool keyscancome = hostkeyscancome();
  if (!keyscancome) {
    keyless = {};
    keyless.holdticks = uint64_t(std::ceil(options.finalseconds * pcclockrate));
    keyexpected = false;
    hostonpresent(keylesshook);
  }
  int32_t status = rundemo(render);
  if (!keyscancome) {
    hostonpresent(nullptr);
    keyexpected = true;
    // The show did not end as it should: a scene's end never came.
    if (status == 0 && stalledscene != 0) status = 1;
  }
  if (options.stats) printplaystats(stderr);
  hostclose();
  return status;
}
