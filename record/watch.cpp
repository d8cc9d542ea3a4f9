// watch: the watching run: the show on the virtual clock paced by the ear, its keys and its bar.
#include "record/watch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "demo/fastforward.h"
#include "demo/scenetitles.h"
#include "demo/workframes.h"
#include "demo/script.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/hostwatch.h"
#include "host/keyboard.h"
#include "music/music.h"
#include "pc/clock.h"
#include "record/seek.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr int32_t queued = 16;          // pictures waiting for their moment: the lead is 7 of them
constexpr int32_t takeframes = 8192;
constexpr int32_t maxseeks = 4096;      // seek times kept for --stats
constexpr uint64_t drawnslots = 2 * ((pcclockrate + pcrefreshrate - 1) / pcrefreshrate);
// A moment further ahead than this is reached sooner by a run from the start, whose start-up is
// kept and whose fast-forward is the leaner one (the run that watches takes the sound on the way).
constexpr uint64_t aheadticks = uint64_t(60) * pcclockrate;

struct picture {
  std::vector<uint32_t> rgb;
  int32_t width = 0, height = 0;
  uint64_t moment = 0;
  int32_t scene = 0;
};

struct watchstate {
  seeklayout layout;
  uint64_t target = 0;        // the moment the run lands on
  bool landed = false;
  bool paused = false;
  bool quitting = false;
  bool seeking = false;       // the hook ended the run for a seek to target
  // The sound: the absolute frame heard first after the landing.
  uint64_t firstframe = 0;
  // The last picture presented before the moment (the landing's, when it was earlier), and
  // whether a present since was skipped.
  picture held;
  bool heldstale = false;
  // Pictures presented but not yet heard, oldest first, and the one on the screen.
  std::array<picture, queued> queue;
  int32_t head = 0, count = 0;
  picture shown;
  uint64_t shownmoment = 0;
  int32_t volume = 100;
  bool muted = false;
  steady::time_point seekstart{};
  std::array<double, maxseeks> seektimes{};
  int32_t seeks = 0;
};

watchstate w;
std::array<int16_t, size_t(takeframes) * 2> takebuffer;

// Clock time of absolute sound frame a, rounded down.
uint64_t frametime(uint64_t a) {
  return a / hostaudiorate * pcclockrate + a % hostaudiorate * pcclockrate / hostaudiorate;
}

uint64_t heardtick() { return frametime(w.firstframe + hostwatchheard()); }

void copypicture(picture& to, const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment) {
  const size_t n = size_t(width) * size_t(height);
  if (to.rgb.size() != n) to.rgb.assign(n, 0);
  if (rgb) std::memcpy(to.rgb.data(), rgb, n * 4);
  else std::fill(to.rgb.begin(), to.rgb.end(), 0u);
  to.width = width;
  to.height = height;
  to.moment = moment;
  to.scene = demoscene;
}

// The mix up to clock time `until`: to the device once landed, else thrown away.
void takesound(uint64_t until, bool keep) {
  for (;;) {
    const int32_t n = musictake(until, takebuffer.data(), takeframes);
    if (keep) audioringwrite(hostwatchring(), takebuffer.data(), n);
    if (n < takeframes) return;
  }
}

hostwatchbar makebar() {
  hostwatchbar bar;
  bar.position = seekseconds(std::min(w.shownmoment, w.layout.length));
  bar.length = seekseconds(w.layout.length);
  bar.scene = std::clamp(w.shown.scene, 1, 10);
  bar.title = scenetitle(bar.scene);
  for (int32_t s = 1; s <= 10 && bar.marks < hostwatchmarks; s++) bar.markat[bar.marks++] = seekseconds(w.layout.scenestart[s]);
  bar.paused = w.paused;
  bar.ended = w.shown.scene >= 10;
  bar.volume = w.volume;
  bar.muted = w.muted;
  return bar;
}

void showpicture(const picture& p) {
  hostwatchshow(p.rgb.data(), p.width, p.height, makebar());
}

// The newest queued picture whose moment has been heard goes on the screen.
void showheard() {
  const uint64_t heard = heardtick();
  int32_t newest = -1;
  while (w.count > 0 && w.queue[size_t(w.head)].moment <= heard) {
    newest = w.head;
    w.head = (w.head + 1) % queued;
    w.count--;
  }
  if (newest >= 0) {
    std::swap(w.shown, w.queue[size_t(newest)]);
    w.shownmoment = std::max(w.shown.moment, heard);
    showpicture(w.shown);
  } else {
    if (!w.paused) w.shownmoment = std::max(w.shownmoment, std::min(heard, pcclocknow()));
    // The bar moves and fades between pictures too.
    if (hostwatchbarvisible() || w.count == 0) hostwatchshow(nullptr, 0, 0, makebar());
  }
}

void queuepicture(const uint32_t* rgb, int32_t width, int32_t height, uint64_t moment) {
  if (w.count == queued) {
    w.head = (w.head + 1) % queued;
    w.count--;
  }
  copypicture(w.queue[size_t((w.head + w.count) % queued)], rgb, width, height, moment);
  w.count++;
}

// Ends the run for a seek to `to` (clamped to the show), or goes on fast-forwarding when `to` lies
// shortly ahead of the run.
void seekto(int64_t to) {
  const uint64_t last = w.layout.lastframe;
  uint64_t target = to <= 0 ? 0 : seekframestart(seekframeat(uint64_t(to)));
  if (target > last) target = last;
  w.seekstart = steady::now();
  hostwatchsoundfade();
  w.count = 0;
  w.target = target;
  w.landed = false;
  const uint64_t now = pcclocknow();
  if (target > now + drawnslots && target - now <= aheadticks) {
    // Shortly ahead of the run: the show goes on from here, the frames before the moment skipped.
    w.heldstale = false;
    copypicture(w.held, w.shown.rgb.empty() ? nullptr : w.shown.rgb.data(), w.shown.width, w.shown.height, now);
    fastforwardto(target, drawnslots);
    return;
  }
  w.seeking = true;
  throw seekabort{};
}

int32_t scenenow() { return std::clamp(w.shown.scene, 1, 10); }

void setvolume() { hostwatchsetvolume(w.volume, w.muted); }

// What a command does; a seek may end the run (seekabort) or fast-forward it.
void command(const hostwatchcommand& c) {
  const int64_t here = int64_t(w.shownmoment);
  switch (c.kind) {
    case hostwatchpause:
      w.paused = !w.paused;
      if (w.paused) hostwatchsoundhold();
      else hostwatchsoundresume();
      break;
    case hostwatchstep: seekto(here + int64_t(c.amount) * pcclockrate); break;
    case hostwatchframe:
      if (w.paused) seekto(int64_t(seekframestart(std::max<int64_t>(0, seekframeat(w.shownmoment) + c.amount))));
      break;
    case hostwatchprevscene: {
      const int32_t s = scenenow();
      seekto(s <= 1 ? 0 : int64_t(w.layout.scenestart[s - 1]));
      break;
    }
    case hostwatchnextscene:
      if (scenenow() < 10) seekto(int64_t(w.layout.scenestart[scenenow() + 1]));
      break;
    case hostwatchhome: seekto(0); break;
    case hostwatchend: seekto(int64_t(w.layout.finalstart)); break;
    case hostwatchscene: seekto(int64_t(w.layout.scenestart[std::clamp(c.amount, 1, 10)])); break;
    case hostwatchseek: seekto(int64_t(c.fraction * double(w.layout.length))); break;
    case hostwatchmute: w.muted = !w.muted; setvolume(); break;
    case hostwatchvolume: w.volume = std::clamp(w.volume + 10 * c.amount, 0, 100); setvolume(); break;
    case hostwatchquit:
      w.quitting = true;
      hostwatchsoundhold();
      pckeypress();
      break;
    default: break;
  }
}

void takecommands() {
  hostpumpwatch();
  hostwatchcommand c;
  while (!w.quitting && hostwatchtake(c)) command(c);
}

void noteseek() {
  const double ms = std::chrono::duration<double, std::milli>(steady::now() - w.seekstart).count();
  if (w.seeks < maxseeks) w.seektimes[size_t(w.seeks)] = ms;
  w.seeks++;
}

// The landing: the picture of the moment on the screen, the sound from the moment on.
void land(const uint32_t* rgb, int32_t width, int32_t height, uint64_t now) {
  w.landed = true;
  const bool current = now == w.target && rgb;
  if (current) copypicture(w.shown, rgb, width, height, w.target);
  else if (w.held.rgb.empty()) copypicture(w.shown, nullptr, width, height, w.target);  // nothing shown yet: black
  else std::swap(w.shown, w.held), w.shown.moment = w.target;
  w.shownmoment = w.target;
  takesound(w.target, false);
  hostwatchsoundhold();  // the fade begun by the seek, done by now as a rule
  hostwatchsoundrestart();
  w.firstframe = musicframeat(w.target);
  noteseek();
  showpicture(w.shown);
  if (!current && rgb) queuepicture(rgb, width, height, now);
  if (!w.paused) hostwatchsoundresume();
}

void watchhook(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  if (w.quitting) return;
  const uint64_t now = pcclocknow();
  if (!w.landed) {
    if (now < w.target) {
      // The sound before the moment is not taken: the player keeps the last 1.4 s of it, of which
      // the landing drops what lies before the moment.
      if (rgb) {
        copypicture(w.held, rgb, width, height, now);
        w.heldstale = false;
      } else {
        w.heldstale = true;
      }
      return;
    }
    // The picture of the moment was presented before the slots that were drawn.
    if (now > w.target && w.heldstale) {
      seekmissed = true;
      w.seeking = true;
      throw seekabort{};
    }
    land(rgb, width, height, now);
  } else if (rgb) {
    queuepicture(rgb, width, height, now);
  }
  takesound(now, true);
  // Paced by the ear: the show runs at most the lead ahead of what has been heard.
  for (;;) {
    takecommands();
    if (w.quitting || !w.landed) return;
    showheard();
    if (!w.paused && now <= heardtick() + watchlead) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(w.paused ? 5 : 1));
  }
}

void printseeks() {
  const int32_t n = std::min(w.seeks, maxseeks);
  std::vector<double> t(w.seektimes.begin(), w.seektimes.begin() + n);
  std::sort(t.begin(), t.end());
  std::fprintf(stderr, "seeks %d\n", int(w.seeks));
  if (n > 0) {
    std::fprintf(stderr, "seek median ms %.1f\n", t[size_t(n / 2)]);
    std::fprintf(stderr, "seek worst ms %.1f\n", t.back());
  }
}

// Draws scene 2 through once, so that its working frames are kept before the first seek needs them.
void fillhook(const uint32_t*, int32_t, int32_t, uint64_t) {
  if (demoscene >= 3) throw seekabort{};
}

}  // namespace

int32_t watchdemo(const demooptions& options) {
  hostoptions host = options.host;
  host.watch = true;
  rendersetting render;
  if (const int32_t status = seekbegin(options, host, render); status != 0) return status;
  w = watchstate{};
  int32_t status = 0;
  if (!seekscan(render, options.finalseconds, w.layout, status)) {
    seekend();
    return status;
  }
  workframeskeep(true);
  // Scene 2 drawn through once before the show starts, so that a seek into it draws at most a few
  // frames of its chain from a kept working frame (without them, up to the whole chain since
  // scene 1's end: seconds at 1920 x 1080). It takes under a second at the design's size and about
  // one and a half at 1920 x 1080 on all cores.
  status = seekrun(render, w.layout.scenestart[2], fillhook);
  if (status != 0) {
    seekend();
    return status;
  }
  hostwatchsoundopen();
  setvolume();
  hostwatchactivity();
  w.seekstart = steady::now();
  for (;;) {
    w.landed = false;
    w.seeking = false;
    w.held = picture{};
    w.heldstale = false;
    w.count = 0;
    status = seekrun(render, w.target, watchhook);
    if (status != 0) break;
    if (seekmissed) {
      seekwide = true;
      continue;
    }
    seekwide = false;
    if (!w.seeking || w.quitting) break;
  }
  hostwatchsoundhold();
  hostwatchsoundclose();
  if (options.stats) printseeks();
  seekend();
  return status;
}
