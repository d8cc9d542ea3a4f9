// script: the ten scenes in order, their transitions and the module switches.
#include "demo/script.h"

#include <cstdio>

#include "demo/assets.h"
#include "demo/keys.h"
#include "demo/rendermode.h"
#include "demo/renderscript.h"
#include "demo/renderset.h"
#include "demo/scenepass.h"
#include "demo/workframes.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "pc/pcexit.h"
#include "video/present.h"

modulehandle playingmodule{};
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

uint16_t pos() { return static_cast<uint16_t>(musicpos); }
uint16_t row() { return static_cast<uint16_t>(musicrow); }

void addframeclock(uint32_t period) {
  addtimer(frametick, period);
  timerregistrations++;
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
    workframeafter(scene, scenelog[scene].frames);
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
  showframe(runpicture(currentrun(), renderjen1));
  loadplaying("absf2.xm");
  loadpic("bah.bmp", objtex[0], 256, 256);
  loadpic("dhcp1.bmp", quispic, 320, 200);
  loadpic("dhcp2.bmp", allahpic, 320, 200);
  detectsound();
  startplaying();
  trackframes = readshowset(2);
  addframeclock(laterclockperiod);
  framecount = 0.0f;
}

void secondmoduleswitch() {
  dropplaying();
  loadplaying("fight.xm");
  detectsound();
  startplaying();
}

void beginscene(int32_t scene) {
  demoscene = scene;
  if (renderactive()) renderleavescene();
  // A fast-forward's skipped passes that this scene reads are drawn while their pictures are held.
  scenelogstart(scene);
  if (renderactive()) {
    renderprepare(scene);
    renderscenebegin(scene);
  }
  scenelog[scene] = {true, pos(), row(), static_cast<float>(framecount), 0};
}

void runscript() {
  runscene(1);
  addframeclock(firstclockperiod);
  framecount = 0.0f;
  runscene(2);
  runscene(3);
  runscene(4);
  addframeclock(laterclockperiod);
  trackframes = readshowset(1);
  framecount = 0.0f;
  runscene(5);
  firstmoduleswitch();
  runscene(6);
  runscene(7);
  loadscale = showobjsets[3].loadscale;
  nearz = showobjsets[3].nearz;
  trackframes = readshowset(3);
  runscene(8);
  runscene(9);
  secondmoduleswitch();
  runfinalscene();
  demoscene = 11;
}
