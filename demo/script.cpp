// script: the ten scenes, their transitions and the module switches.
#include "demo/script.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderscript.h"
#include "demo/renderset.h"
#include "engine/frame3d.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "fx/effects.h"
#include "pc/memory.h"
#include "pc/pcexit.h"
#include "video/present.h"
#include "video/vga.h"
#include "video/vmode.h"

modulehandle playingmodule{};
int32_t flowoffset = 0;
int32_t timerregistrations = 0;
int32_t demoscene = 0;
scenerecord scenelog[11];
const char* playingname = "";
int32_t stalledscene = 0;
bool keyexpected = true;

namespace {

// The frame clock's periods in 1193180 Hz timer ticks: 50 ticks a second, then 10 more twice.
constexpr uint32_t firstclockperiod = 23863;
constexpr uint32_t laterclockperiod = 119318;

// Per-object drawing modes of scene 2, rebuilt every frame from the objects' altmode.
uint8_t ballmodes[maxobjs];

constexpr uint8_t texturedmode[1] = {drawmodetex};
constexpr uint8_t glassmode[1] = {drawmodeglass};

uint16_t pos() { return static_cast<uint16_t>(musicpos); }
uint16_t row() { return static_cast<uint16_t>(musicrow); }
float clock() { return static_cast<float>(framecount); }
int32_t framepixels() { return xres * yres; }

void addframeclock(uint32_t period) {
  addtimer(frametick, period);
  timerregistrations++;
}

void clearframe(uint32_t* frame) { fillframe(frame, xres, yres, xres, 0); }

void drawobjects(uint32_t* target, int32_t frame, std::span<const uint8_t> modes) {
  const texture3d textures[3] = {objtex[0], objtex[1], objtex[2]};
  drawframe3d(target, frame, modes, textures, lightflaretex);
}

void ballframe() {
  ballpicture(cameraframe(clock(), trackframes), pos(), row());
  showframe(workbuffer);
}

void flowframe3() {
  flowlookup();
  crossfade(scratchframe, nogsf32frame, flowframe, framepixels(), 90);
  if (row() < 32) addsat(grimmyframe, flowframe);
  showframe(flowframe);
  flowoffset = static_cast<int32_t>(static_cast<uint32_t>(flowoffset) + 5u);
}

void yoframe() {
  clearframe(renderbuffer);
  const texture3d blured[1] = {bluredtex};
  // The camera runs at half the frame clock; the product is exact in double.
  drawframe3d(renderbuffer, cameraframe(double(clock()) * 0.5, trackframes), texturedmode, blured,
              lightflaretex);
  crossfade(nogsf32frame, renderbuffer, scratchframe, framepixels(), 160);
  smear(scratchframe, workbuffer, nextrandom() % 20);
  loveoverlay();
  showframe(workbuffer);
}

void strframe() {
  clearframe(renderbuffer);
  drawobjects(renderbuffer, cameraframe(clock(), trackframes), glassmode);
  crossfade(jen2frame, renderbuffer, workbuffer, framepixels(), swingweight(clock()));
  showframe(workbuffer);
}

void flashframe() {
  // Two reads of the row: nothing is shown at row 16 of a half, both pictures if it changes between.
  if (row() % 32 < 16) showframe(dhcp1pic);
  if (row() % 32 > 16) showframe(dhcp2pic);
}

void yomanframe() {
  clearframe(renderbuffer);
  const uint32_t ticks = pcpeek32(pcbiosticks);
  drawobjects(renderbuffer, loopframe(ticks, trackframes), texturedmode);
  balleoverlay();
  showframe(renderbuffer);
}

void beginscene(int32_t scene) {
  demoscene = scene;
  if (renderactive()) {
    renderleavescene();
    renderprepare(scene);
    renderscenebegin(scene);
  }
  scenelog[scene] = {true, pos(), row(), clock(), 0};
}

// The module came round to the start of its order list during the scene without reaching the
// scene's end: it never will (its list is too short). Said once, before the frame is built.
void tellstalled(int32_t scene) {
  stalledscene = scene;
  std::fflush(stdout);
  std::fprintf(stderr, "nordlys: %s played through its order list without reaching position %u, where scene %i ends%s\n",
               playingname, unsigned(sceneend[scene]), scene, keyexpected ? "; press a key to go on" : "");
}

// The frame loop: both tests come before any work of the frame.
void runscene(int32_t scene) {
  beginscene(scene);
  const int32_t loops = musicloops();
  bool told = false;
  for (;;) {
    if (keypending()) break;
    if (pos() >= sceneend[scene]) break;
    if (!told && playingmodule && musicloops() > loops) {
      told = true;
      tellstalled(scene);
    }
    sceneframe(scene);
    scenelog[scene].frames++;
  }
}

void runfinalscene() {
  beginscene(10);
  while (!keypending()) {
    sceneframe(10);
    scenelog[10].frames++;
  }
}

}  // namespace

void flowlookup() {
  // Unsigned arithmetic: the phase only matters modulo 256 and may grow without bound.
  flowlookupframe(heimap, yomap, sinetab, lookuptex, scratchframe, xres, yres, xres,
                  static_cast<uint32_t>(flowoffset));
}

void loveoverlay() {
  enum rowtest : uint8_t { firsthalf, secondhalf, anyrow };
  struct loverow {
    uint16_t pos;
    rowtest rows;
    uint32_t** picture;
  };
  static const loverow rows[] = {
      {15, firsthalf, &love1pic}, {15, secondhalf, &love2pic}, {16, anyrow, &love3pic},
      {17, firsthalf, &love1pic}, {17, secondhalf, &love2pic}, {18, anyrow, &love3pic},
  };
  for (const loverow& test : rows) {
    if (pos() != test.pos) continue;
    const uint16_t r = row();
    const bool rowfits = test.rows == anyrow || (test.rows == firsthalf ? r < 32 : r > 32);
    if (rowfits) overlaypic(*test.picture, workbuffer, 0);
  }
}

void balleoverlay() {
  const uint16_t p = pos();
  int32_t offset = 0;
  if (!balleoffset(p, row(), offset)) return;
  uint32_t* picture = p <= 6 ? ballepic : p <= 8 ? balle4pic : balle3fpic;
  overlaypic(picture, renderbuffer, offset);
}

void titlepicture(int32_t jitter) {
  smear(sos4frame, workbuffer, jitter);
  addsat(dekorframe, workbuffer);
}

void ballpicture(int32_t camera, uint16_t p, uint16_t r) {
  for (int32_t i = 0; i < numobjs && i < maxobjs; i++) {
    ballmodes[i] = objtab[i].altmode ? drawmodeglass : drawmodeshade;
  }
  const size_t count = numobjs > 0 ? size_t(numobjs < maxobjs ? numobjs : maxobjs) : 0;
  // Drawn over the last frame: the balls leave trails that the masks darken.
  drawobjects(workbuffer, camera, std::span(ballmodes, count));
  if (r < 32) mulmask(voxlhframe, workbuffer);
  if (p > 4 && r > 32) mulmask(allahpic, workbuffer);
  addsat(scratchframe, workbuffer);
}

void sceneframe(int32_t scene) {
  // Before a fast-forward's moment the frame only advances the show's state.
  if (skipsceneframe(scene)) return;
  if (renderactive()) {
    rendersceneframe(scene);
    return;
  }
  switch (scene) {
    case 1:
      titlepicture(nextrandom() % 20);
      showframe(workbuffer);
      break;
    case 2: ballframe(); break;
    case 3: flowframe3(); break;
    case 4:
      smear(quispic, workbuffer, nextrandom() % 10);
      showframe(workbuffer);
      waitretrace();
      break;
    case 5: yoframe(); break;
    case 6: strframe(); break;
    case 7:
    case 9: flashframe(); break;
    case 8: yomanframe(); break;
    case 10: showframe(jen3frame); break;
    default: break;
  }
}

// Loads name as the playing module with amplification 200, unless the player is already in error.
void loadplaying(const char* name) {
  if (musicerror != 0) return;
  playingname = name;
  playingmodule = loadmodule(name);
  soundcheck();
  setamplify(200);
  soundcheck();
}

void startplaying() {
  if (playingmodule) playmodule(playingmodule);
}

void dropplaying() {
  stopmodule();
  // The handle is forgotten once freed, so a switch that loads nothing (the player in error)
  // leaves nothing to free twice, neither at the next switch nor at shutdown.
  if (playingmodule) freemodule(playingmodule);
  playingmodule = {};
}

void removeframeclocks() {
  for (; timerregistrations > 0; timerregistrations--) removetimer(frametick);
}

void resetscript() {
  resetscenerules();
  flowoffset = 0;
  timerregistrations = 0;
  demoscene = 0;
  stalledscene = 0;
  playingname = "";
  for (scenerecord& record : scenelog) record = {};
}

void soundcheck() {
  const int32_t code = musicerror;
  if (code != 0) {
    printsounderror(code);
    // A show without its music has failed: status 1, so that a script can tell.
    pcexit(1);
  }
}

void firstmoduleswitch() {
  dropplaying();
  // jen1 stays on the display while the next module loads.
  showframe(renderactive() ? renderinterlude() : jen1frame);
  loadplaying("absf2.xm");
  loadpic("bah.bmp", objtex[0], 256, 256);
  loadpic("dhcp1.bmp", quispic, 320, 200);
  loadpic("dhcp2.bmp", allahpic, 320, 200);
  detectsound();
  startplaying();
  trackframes = readobjset(showobjsets[2].objfile, showobjsets[2].trackfile);
  addframeclock(laterclockperiod);
  framecount = 0.0f;
}

void secondmoduleswitch() {
  dropplaying();
  loadplaying("fight.xm");
  detectsound();
  startplaying();
}

void runscript() {
  runscene(1);
  addframeclock(firstclockperiod);
  framecount = 0.0f;
  runscene(2);
  runscene(3);
  runscene(4);
  addframeclock(laterclockperiod);
  trackframes = readobjset(showobjsets[1].objfile, showobjsets[1].trackfile);
  framecount = 0.0f;
  runscene(5);
  firstmoduleswitch();
  runscene(6);
  runscene(7);
  loadscale = showobjsets[3].loadscale;
  nearz = showobjsets[3].nearz;
  trackframes = readobjset(showobjsets[3].objfile, showobjsets[3].trackfile);
  runscene(8);
  runscene(9);
  secondmoduleswitch();
  runfinalscene();
  demoscene = 11;
}
