// seek: the show from the start on the virtual clock up to any moment, and the layout of its scenes.
#include "record/seek.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/fastforward.h"
#include "demo/rendermode.h"
#include "demo/renderset.h"
#include "demo/script.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/machine.h"
#include "music/player.h"
#include "pc/clock.h"
#include "pc/pcexit.h"

bool seekmissed = false;
bool seekwide = false;

namespace {

// Ticks of one 70-a-second slot, rounded up: the last two are drawn before a moment.
constexpr uint64_t slotticks = (pcclockrate + pcrefreshrate - 1) / pcrefreshrate;

struct scanstate {
  seeklayout* layout = nullptr;
  int32_t scene = 0;
};
scanstate scan;

void scanhook(const uint32_t*, int32_t, int32_t, uint64_t) {
  const uint64_t now = pcclocknow();
  if (demoscene != scan.scene && demoscene >= 1 && demoscene <= 10) {
    scan.scene = demoscene;
    scan.layout->scenestart[demoscene] = now;
  }
  if (demoscene >= 10 || stalledscene != 0) {
    scan.layout->finalstart = now;
    throw seekabort{};
  }
}

}  // namespace

uint64_t seekframestart(int64_t frame) {
  return (uint64_t(frame) * pcclockrate + uint64_t(seekfps) - 1) / uint64_t(seekfps);
}

int64_t seekframeat(uint64_t tick) {
  if (tick == 0) return 0;
  return int64_t((tick - 1) * uint64_t(seekfps) / pcclockrate) + 1;
}

uint64_t seekmoment(double seconds) {
  if (!(seconds > 0)) return 0;
  const uint64_t tick = uint64_t(std::ceil(std::fmin(seconds, 86400.0) * pcclockrate - 1e-6));
  return seekframestart(seekframeat(tick));
}

int32_t seekbegin(const demooptions& demo, hostoptions host, rendersetting& render) {
  render = {};
  if (const int32_t status = enterdatadir(demo); status != 0) return status;
  // The player mixes on the virtual clock; the watching run plays what it mixed on its own device.
  hostaudioallowdevice(false);
  // Every run plays the same three modules from their starts: they are loaded and mixed once.
  musicrepeats(true);
  assetskeep(true);
  renderkeep(true);
  pcclockinit(pcclockvirtual);
  pcreset();
  // The frames of the render mode come at a recording's 70 a second, so its moments are the same.
  render = renderhost(host, demo.render, seekfps);
  hostopen(host);
  return 0;
}

void seekend() {
  hostclose();
  musicrepeats(false);
  assetskeep(false);
  renderkeep(false);
}

namespace {

// The start-up lines of the show are printed by the first run only: the later ones are the same
// show again. Their standard output goes to /dev/null (a fatal error, the same in every run, was
// told by the first).
int32_t runs = 0;

struct quietstdout {
  int saved = -1;
  quietstdout() {
    if (runs++ == 0) return;
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    saved = dup(STDOUT_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~quietstdout() {
    if (saved < 0) return;
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
};

}  // namespace

int32_t seekrun(const rendersetting& render, uint64_t moment, hostpresenthook hook) {
  const quietstdout quiet;
  pcclockinit(pcclockvirtual);
  pcreset();
  seekmissed = false;
  hostonpresent(hook);
  fastforwardto(moment, seekwide ? fastforwardmargin : 2 * slotticks);
  // No key comes but the hook's: a scene that never ends is for the hook to end.
  keyexpected = false;
  setpcexithook(pcexitthrow);
  int32_t status = 0;
  try {
    rundemo(render);
  } catch (const seekabort&) {
    demoshutdown();
  } catch (const pcexitcall& call) {
    status = call.status == 0 ? 1 : call.status;
  }
  setpcexithook(nullptr);
  keyexpected = true;
  fastforwardto(0);
  hostonpresent(nullptr);
  std::fflush(stdout);
  return status;
}

bool seekscan(const rendersetting& render, double finalseconds, seeklayout& layout, int32_t& status) {
  layout = {};
  scan = {&layout, 0};
  // Nothing is drawn: every present is before the moment.
  const uint64_t never = ~uint64_t(0) >> 1;
  status = seekrun(render, never, scanhook);
  if (status != 0) return false;
  layout.length = layout.finalstart + uint64_t(std::ceil(finalseconds * pcclockrate - 1e-6));
  // A recording of the whole show writes the frames that start before the hold's end.
  layout.lastframe = seekframestart(seekframeat(layout.length) - 1);
  return true;
}
