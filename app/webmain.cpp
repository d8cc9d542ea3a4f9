// webmain: the program of the web page (nordlys.wasm): the show played from a moment, paced by the
// page's sound, or the frame of a moment drawn and held. Either way the demo runs as a recorded
// run does, on the virtual clock with the silent output, so the page's frames and sound are the
// native program's byte for byte (host/hostweb.h has the page's side).
//
// A play fast-forwards to its moment (nothing drawn or shown, the mix thrown away), then starts the sound
// there and paces the presents by what is heard. A still at S draws the frame that a recording
// with --from S writes first (frame ceil(70 x S) at 70 a second) and holds the run there. A later
// command (a seek, a resume) goes on in the same run when the run has not passed its moment (the
// frame step and the resume from a still included, through the two pictures kept); anything else
// ends the run (the key, so the show shuts down in order) and starts afresh. A moment past the
// start of the final picture plus its hold draws or plays the final picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/entry.h"
#include "demo/fastforward.h"
#include "demo/options.h"
#include "demo/rendermode.h"
#include "demo/renderset.h"
#include "demo/script.h"
#include "music/music.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/hostweb.h"
#include "host/keyboard.h"
#include "host/workers.h"
#include "record/progress.h"
#include "record/recordedrun.h"

namespace {

constexpr int32_t finalscene = 10;
// How long a played moment may lie in the final scene, which waits for a key: the hold a
// recording gives it by default.
constexpr uint64_t finalhold = 10 * uint64_t(pcclockrate);
constexpr int32_t takeframes = 8192;
// The longest moment taken: a day of show time, as the recording's --from allows.
constexpr double maxseconds = 86400;

struct webrun {
  hostwebcommand command;
  uint64_t target = 0;        // clock time of the moment
  bool sounding = false;      // play: the fast-forward is over
  bool stopping = false;      // the run is being ended by the key
  hostwebcommand next;        // the command that ends this run
  uint64_t takenat = 0;       // the mix has been taken (played or thrown away) up to here
  bool drawn = false;         // still: drawn, the run holds
  int32_t scene = -1;
  uint64_t finalstart = 0;    // clock time of the first present of the final scene
  uint64_t finalpresents = 0; // presents made before the final scene
  bool cachekept = false;     // the render set made or read for this run is in the page's storage
};

// The last two pictures presented, so that a command for a moment just behind the run can still
// be served from here: a play from the moment of a still, a still between two presents.
struct keptpicture {
  std::vector<uint32_t> rgb;  // sized once for the display's size
  int32_t width = 0, height = 0;
  uint64_t moment = 0;        // the clock time of its present
  int32_t scene = 0;
};
struct keptpictures {
  std::array<keptpicture, 2> pictures;
  int32_t count = 0;          // 0 after a skipped picture: the kept ones are not the last
  int32_t newest = 0;
};

webrun run;
keptpictures kept;
std::array<int16_t, size_t(takeframes) * 2> takebuffer;

// The first frame a recording with --from S writes, and its start on the clock, as the recording
// reckons them at 70 frames a second: the frame of ceil(S x 1193180) ticks, rounded up to a frame.
uint64_t momenttick(double seconds) {
  const uint64_t when = uint64_t(std::ceil(std::min(seconds, maxseconds) * pcclockrate - 1e-6));
  if (when == 0) return 0;
  const uint64_t frame = (when - 1) * pcrefreshrate / pcclockrate + 1;
  return pcrefreshstart(frame);
}

void stoprun(const hostwebcommand& next) {
  run.next = next;
  run.stopping = true;
  hostwebsoundstop();
  pckeypress();
}

// The mix of the clock time up to now: to the page while sounding, else thrown away.
void takesound(uint64_t now) {
  for (;;) {
    const int32_t n = musictake(now, takebuffer.data(), takeframes);
    if (run.sounding) audioringwrite(hostwebsound(), takebuffer.data(), n);
    if (n < takeframes) break;
  }
  run.takenat = std::max(run.takenat, now);
}

bool pastfinalhold(uint64_t now) { return run.finalstart > 0 && now >= run.finalstart + finalhold; }

void keep(const uint32_t* rgb, int32_t width, int32_t height, uint64_t now) {
  kept.newest = kept.count == 0 ? 0 : 1 - kept.newest;
  keptpicture& k = kept.pictures[size_t(kept.newest)];
  k.rgb.assign(rgb, rgb + size_t(width) * size_t(height));
  k.width = width;
  k.height = height;
  k.moment = now;
  k.scene = demoscene;
  kept.count = std::min(kept.count + 1, 2);
}

// The i-th kept picture, newest first.
const keptpicture& keptpic(int32_t i) { return kept.pictures[size_t((kept.newest + 2 - i) % 2)]; }

// The kept picture on the screen at a moment, or nullptr when none of them is.
const keptpicture* keptat(uint64_t moment) {
  for (int32_t i = 0; i < kept.count; i++) {
    if (keptpic(i).moment <= moment) return &keptpic(i);
  }
  return nullptr;
}

const uint32_t* blank(int32_t width, int32_t height) {
  static std::vector<uint32_t> black;
  black.assign(size_t(width) * size_t(height), 0);
  return black.data();
}

// Still: the frame of the target is the picture presented last at or before the target's time;
// once the final scene has presented, every later frame is its one picture.
void stillhook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t now) {
  const bool final = demoscene == finalscene && hostpresentcount() > run.finalpresents;
  if (now < run.target && !final) return;
  if (now <= run.target) {
    hostwebdraw(rgb, width, height, run.target);
  } else if (const keptpicture* k = keptat(run.target)) {
    hostwebdraw(k->rgb.data(), k->width, k->height, run.target);
  } else {
    // Before the first present the display showed nothing: a black frame, as a recording has it.
    hostwebdraw(blank(width, height), width, height, run.target);
  }
  run.drawn = true;
  hostwebtime(run.command.seconds);
  hostwebstate("still");
  hostwebhold();
}

// Play: the sound starts at the moment itself (the frame a recording from there starts its sound
// with), the mix before it thrown away; past the final picture's hold, at once. Pictures presented
// before this one that are to be seen from the start on are queued first: the one on the screen
// at the start, shown from it, and any after it.
void playhook(uint64_t now) {
  if (!run.sounding) {
    if (now < run.target && !pastfinalhold(now)) {
      takesound(now);
      return;
    }
    const uint64_t from = now < run.target ? now : run.target;
    takesound(from);
    run.sounding = true;
    hostwebsoundstart(musicframeat(from), from);
    hostwebpace(true);
    for (int32_t i = kept.count - 1; i >= 0 && from < now; i--) {
      const keptpicture& k = keptpic(i);
      const bool onscreen = k.moment <= from && (i == 0 || keptpic(i - 1).moment > from);
      if (onscreen || k.moment > from) {
        hostwebqueue(k.rgb.data(), k.width, k.height, std::max(k.moment, from), k.scene, scenename(k.scene));
      }
    }
  }
  takesound(now);
}

// A command for a moment the run can reach from here without starting afresh: the present under
// way is drawn (so a fast-forward from it starts from a drawn frame, scene 2's log drawn out), a
// play's mix has not been taken past the moment, and the moment's picture is this one, a later one
// or one kept (the kept ones are the presents just before this one, none left out). Another size
// or thread count starts afresh.
bool goeson(const hostwebcommand& c, const uint32_t* rgb, uint64_t now) {
  const uint64_t target = momenttick(c.seconds);
  if (!rgb) return false;
  const hostwebcommand& was = run.command;
  if (c.width != was.width || c.height != was.height || c.threads != was.threads) return false;
  if (c.kind == hostwebplay && run.takenat > target) return false;
  if (target < now && keptat(target) == nullptr) return false;
  run.command = c;
  run.target = target;
  run.drawn = false;
  run.sounding = false;
  hostwebsoundstop();
  if (c.kind == hostwebplay) hostwebstate("playing");
  if (demoscene != finalscene) fastforwardto(target > now ? target : 0);
  return true;
}

void webhook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  if (run.stopping) return;
  const uint64_t now = pcclocknow();
  // The render set goes to the page's storage for the next visit once it is whole: read whole at
  // the start, or made whole a scene at a time.
  if (!run.cachekept && renderactive() && renderwhole()) {
    run.cachekept = true;
    hostwebkeepcache();
  }
  if (demoscene != run.scene) {
    run.scene = demoscene;
    hostwebscene(demoscene, scenename(demoscene));
    if (demoscene == finalscene) {
      run.finalstart = now;
      run.finalpresents = hostpresentcount();
      // The final picture holds until a key: a moment past it is reckoned from its presents, so
      // they are drawn from here on.
      fastforwardto(0);
    }
  }
  hostwebcommand c;
  if (hostwebtakecommand(c) && !goeson(c, rgb, now)) {
    stoprun(c);
    return;
  }
  if (!rgb) {  // a picture skipped by the fast-forward is no picture
    kept.count = 0;
    return;
  }
  if (run.command.kind == hostwebstill) {
    if (!run.drawn) stillhook(rgb, width, height, now);
  } else {
    playhook(now);
  }
  keep(rgb, width, height, now);
}

// Runs the show for one command; returns the command that ended it early, or none when the show
// came to its end (by the page's key) or to a fatal error.
hostwebcommand runshow(const hostwebcommand& command) {
  run = webrun{};
  kept.count = 0;
  run.command = command;
  run.target = momenttick(command.seconds);
  demooptions demo;
  demo.data = "/data";
  if (command.width > 0 || command.height > 0) {
    if (!rendersizeok(command.width, command.height)) {
      char line[96];
      std::snprintf(line, sizeof line, "the render size %dx%d is not one the show can draw", int(command.width),
                    int(command.height));
      hostwebmessage(line);
      return {};
    }
    demo.render = {.width = command.width, .height = command.height, .scenebyscene = true};
  }
#if defined(__EMSCRIPTEN_PTHREADS__)
  startworkers(command.threads > 0 ? command.threads : machinethreads());
#endif
  rendersetting render;
  if (beginrecordedrun(demo, render) != 0) {
    hostwebmessage("the asset set is missing");
    return {};
  }
  if (command.kind == hostwebplay) hostwebstate("playing");
  hostwebscene(0, scenename(0));
  hostonpresent(webhook);
  // The frames before the moment are not drawn, only the state they leave (demo/fastforward.h).
  fastforwardto(run.target);
  int32_t status = 0;
  const bool finished = runrecordeddemo(render, status);
  fastforwardto(0);
  hostonpresent(nullptr);
  endrecordedrun();
  hostwebsoundstop();
  if (!finished) {
    char line[64];
    std::snprintf(line, sizeof line, "the show ended early (status %d)", int(status));
    hostwebmessage(line);
  }
  return run.next;
}

}  // namespace

int main() {
  // The render sets are kept in /cache (demo/rendercache.h), which the page fills from the
  // browser's storage before the program starts.
  setenv("XDG_CACHE_HOME", "/cache", 1);
  for (;;) {
    hostwebcommand command = hostwebwaitcommand();
    while (command.kind != hostwebnone) command = runshow(command);
    hostwebstate("ended");
  }
}
